; For one user or for all: which scope a run is for, the install it finds
; there, and the folder and PATH choice that follow (ScopeChosen, called on
; every change of scope); and the uninstaller's
; scope, from the registration that names its folder (un.onInit).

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


; The scope whose registration names this folder, and the shell's context
; that goes with it; refuses when none does.
!macro UNINSTALL_SCOPE root scope context
  ${If} $PathScope == ""
    ReadRegStr $R1 ${root} "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R1 != ""
    ${AndIf} $R1 == $INSTDIR
      StrCpy $PathScope ${scope}
      SetShellVarContext ${context}
    ${EndIf}
  ${EndIf}
!macroend

!macro UNINSTALL_REFUSE_IF_IN_USE name
  StrCpy $R1 "$INSTDIR\${name}"
  Call un.IsInUse
  ${If} $R0 == 1
    !insertmacro REFUSE ${EXIT_FAILED} "$INSTDIR\${name} is open in another program. Close it and uninstall again; nothing was removed."
  ${EndIf}
!macroend

Function un.onInit
  !insertmacro HAS_ELEVATED_SWITCH
  StrCpy $ElevatedCopy ""
  ${If} $R1 == 1
    StrCpy $ElevatedCopy start
    Call un.UsePrivatePluginsDir
  ${EndIf}
  !insertmacro ONE_RUN_AT_A_TIME
  ; Only the uninstaller of a registered install removes anything; a copy
  ; elsewhere would take files of the same names that are not longadd's.
  ; All users' registration first: it needs rights to write, and a per-user
  ; one naming the same folder, which any program of the user could write,
  ; never takes an uninstall for all users over.
  StrCpy $PathScope ""
  !insertmacro UNINSTALL_SCOPE HKLM machine all
  !insertmacro UNINSTALL_SCOPE HKCU user current
  ${If} $PathScope == ""
    !insertmacro REFUSE ${EXIT_NOT_OURS} "No longadd install is registered on this computer for $INSTDIR, so this uninstaller removes nothing there. Nothing was removed."
  ${EndIf}
  ${If} $PathScope == machine
    ; For all users: the work is done by a copy started elevated, which
    ; knows itself by /ELEVATED, with the rights or not at all.
    ${If} $ElevatedCopy == ""
      ; The marker first: the copy knows itself by it before anything else.
      StrCpy $R1 '_?=$INSTDIR'
      ${IfThen} ${Silent} ${|} StrCpy $R1 "/S $R1" ${|}
      StrCpy $R1 "/ELEVATED $R1"
      HideWindow
      Call un.RunElevated
      ${If} $R0 == ""
        !insertmacro REFUSE ${EXIT_NOT_ADMIN} "longadd is installed for all users: removing it needs administrator rights, which Windows did not give. Nothing was removed."
      ${EndIf}
      SetErrorLevel $R0
      Quit
    ${EndIf}
    UserInfo::GetAccountType
    Pop $Privileges
    ${If} $Privileges != "Admin"
    ${AndIf} $Privileges != "Power"
      !insertmacro REFUSE ${EXIT_NOT_ADMIN} "longadd is installed for all users: removing it needs administrator rights. Nothing was removed."
    ${EndIf}
  ${EndIf}
  !insertmacro SHIP_TEXTS
  StrCpy $R1 "$INSTDIR\longadd.exe"
  Call un.IsInUse
  ${If} $R0 == 1
    !insertmacro REFUSE ${EXIT_RUNNING} "longadd.exe in $INSTDIR ${UNINSTALL_IN_USE}"
  ${EndIf}
  ; A text held open would stay, and the folder with it, once the rest had
  ; gone: checked before anything is removed.
  !insertmacro UNINSTALL_REFUSE_IF_IN_USE "README.txt"
  !insertmacro UNINSTALL_REFUSE_IF_IN_USE "LICENSE.txt"
FunctionEnd
