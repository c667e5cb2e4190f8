; For one user or for all: which scope a run is for (ChooseScope, from
; .onInit; the scope page in rights.nsh), the install it finds there, and
; the folder and PATH choice that follow (ScopeChosen, called on every
; change of scope). The uninstaller's scope is uninstall.nsh's.

; Whether the registered install made its folder, into var: an install
; registered before this was recorded made it, as its uninstaller took
; the folder when empty.
!macro READ_MADE_FOLDER var
  ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "MadeFolder"
  ${If} $R1 == "0"
    StrCpy ${var} 0
  ${Else}
    StrCpy ${var} 1
  ${EndIf}
!macroend

; Called each time the scope is set (rights.nsh), after it has set the
; shell's context (SHCTX, $SMPROGRAMS) and put that scope's default folder
; in $INSTDIR: finds this scope's install, and the folder and PATH choice
; that follow from it.
Function ScopeChosen
  ${If} $Scope == "AllUsers"
    StrCpy $PathScope machine
    StrCpy $PathDescription "Adds the folder to the system PATH, for every user, so that typing longadd in a new Command Prompt starts it."
  ${Else}
    StrCpy $PathScope user
    StrCpy $PathDescription "Adds the folder to your own PATH, so that typing longadd in a new Command Prompt starts it."
  ${EndIf}
  ; An install registered before is used only when its folder holds
  ; longadd's own uninstaller; otherwise that entry is the user's to mend.
  StrCpy $RegisteredDir ""
  StrCpy $RegisteredVersion ""
  StrCpy $AddedToPath 0
  StrCpy $RegisteredMade 0
  StrCpy $R1 'registered-folder $PathScope "$PLUGINSDIR\result.txt"'
  Call RunHelper
  StrCpy $R6 ""
  ${If} $R0 == ${HELPER_DONE}
    ; Its uninstaller carries longadd's version information.
    Call ReadHelperResult
    StrCpy $R6 $R5
    StrCpy $R7 "$R5\Uninstall.exe"
    ; With its Uninstall.exe gone, by its longadd.exe: so that a repair
    ; keeps what the registration says (MadeFolder, AddedToPath).
    ${IfNot} ${FileExists} $R7
      StrCpy $R7 "$R5\longadd.exe"
    ${EndIf}
  ${ElseIf} $R0 == ${HELPER_FIRST_RELEASE}
    ; The first release's uninstaller carries none: its longadd.exe does.
    Call ReadHelperResult
    StrCpy $R6 $R5
    StrCpy $R7 "$R5\longadd.exe"
  ${EndIf}
  ${If} $R6 != ""
  ${AndIf} ${FileExists} $R7
    StrCpy $R1 'is-longadd "$R7"'
    Call RunHelper
    ${If} $R0 == ${HELPER_DONE}
      StrCpy $RegisteredDir $R6
      ReadRegStr $RegisteredVersion SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
      ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "AddedToPath"
      ${If} $R1 == 1
      ${OrIf} $R1 == 2
        StrCpy $AddedToPath $R1
      ${EndIf}
      !insertmacro READ_MADE_FOLDER $RegisteredMade
    ${EndIf}
  ${EndIf}
  ${If} $GivenDir != ""
    StrCpy $INSTDIR $GivenDir
  ${ElseIf} $RegisteredDir != ""
    StrCpy $INSTDIR $RegisteredDir
  ${EndIf}
  ; An update keeps the PATH choice of the install it updates.
  ${If} $PathAsked == 1
  ${OrIf} $AddedToPath != 0
    !insertmacro SelectSection ${path}
  ${Else}
    !insertmacro UnselectSection ${path}
  ${EndIf}
FunctionEnd

; The scope a run is for, with the shell's context and the default folder
; that go with it; ScopeChosen then finds that scope's install.
Function UseAllUsers
  StrCpy $Scope AllUsers
  SetShellVarContext all
  StrCpy $INSTDIR "$PROGRAMFILES64\longadd"
  Call ScopeChosen
FunctionEnd

Function UseCurrentUser
  StrCpy $Scope CurrentUser
  SetShellVarContext current
  GetKnownFolderPath $INSTDIR {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}  ; FOLDERID_UserProgramFiles
  ${IfThen} $INSTDIR == "" ${|} StrCpy $INSTDIR "$LOCALAPPDATA\Programs" ${|}
  StrCpy $INSTDIR "$INSTDIR\longadd"
  Call ScopeChosen
FunctionEnd

; Whether the account is an administrator's, into $R0: 1 when this process
; has the rights, or when Windows would give them at a confirmation (an
; administrator's split token); 0 otherwise.
Function AccountCanAdminister
  StrCpy $R0 0
  ${If} $Privileges == "Admin"
  ${OrIf} $Privileges == "Power"
    StrCpy $R0 1
    Return
  ${EndIf}
  System::Call 'kernel32::GetCurrentProcess() p .R1'
  System::Call 'advapi32::OpenProcessToken(p R1, i 8, *p .R2) i .R3'  ; TOKEN_QUERY
  ${If} $R3 != 0
    System::Call 'advapi32::GetTokenInformation(p R2, i 18, *i .R4, i 4, *i .R5) i .R3'  ; TokenElevationType
    System::Call 'kernel32::CloseHandle(p R2)'
    ${If} $R3 != 0
    ${AndIf} $R4 == 3  ; TokenElevationTypeLimited
      StrCpy $R0 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; The scope of this run, from the switches, the install found and the
; account; for all users without the rights, the elevated copy does the
; work, and this run ends with its exit code.
Function ChooseScope
  ${If} $ElevatedCopy != ""
    ; The copy started elevated does the work for all users, with the rights
    ; or not at all.
    ${If} $Privileges != "Admin"
    ${AndIf} $Privileges != "Power"
      !insertmacro REFUSE ${EXIT_NOT_ADMIN} "Installing longadd for all users needs administrator rights, which Windows did not give. Nothing was changed."
    ${EndIf}
    Call UseAllUsers
  ${ElseIf} $ScopeAsked == "AllUsers"
    StrCpy $R1 start
    Call ElevateForAllUsers
    SetErrorLevel $R0
    Quit
  ${ElseIf} $ScopeAsked == "CurrentUser"
    Call UseCurrentUser
  ${Else}
    ; The install found decides, all users' first; with none, all users
    ; where the account is an administrator's, else this user alone.
    Call UseAllUsers
    ${If} $RegisteredDir == ""
      Call UseCurrentUser
      Call AccountCanAdminister
      ${If} $RegisteredDir == ""
      ${AndIf} $R0 == 1
        Call UseAllUsers
      ${EndIf}
    ${EndIf}
    ; Silent, no page to choose on: for all users, the elevated copy.
    ${If} ${Silent}
    ${AndIf} $Scope == AllUsers
      StrCpy $R1 start
      Call ElevateForAllUsers
      SetErrorLevel $R0
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd
