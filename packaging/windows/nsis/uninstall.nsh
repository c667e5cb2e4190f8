; The uninstaller: its scope, from the registration that names its folder,
; the checks before anything goes, and the uninstall section.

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
  StrCpy $Retry "uninstall again; nothing was removed"
  StrCpy $R5 $INSTDIR
  Call un.CheckFilesInUse
  ${If} $R9 != ""
    !insertmacro REFUSE $R8 $R9
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; SHCTX, $SMPROGRAMS and $PathScope are the install's scope (un.onInit).
  ReadRegDWORD $AddedToPath SHCTX "${UNINSTALL_KEY}" "AddedToPath"
  !insertmacro READ_MADE_FOLDER $MadeFolder
  StrCpy $R5 $INSTDIR
  Call un.RemoveInstall
  ${If} $R0 != 0
    !insertmacro REFUSE ${EXIT_RUNNING} "longadd.exe in $INSTDIR ${IN_USE}"
  ${EndIf}
  ${If} $KeptFiles != ""
    MessageBox MB_ICONINFORMATION "longadd was uninstalled. These files in $INSTDIR are not longadd's, and were kept:$KeptFiles" /SD IDOK
  ${EndIf}
SectionEnd
