; The first release, made with CPack's own installer: found, and replaced
; by the installer itself, never by the Uninstall.exe found in its folder.

; The first release, made with CPack's own installer, installed for all
; users only, registered without InstallLocation, and left a Start-menu
; folder and a key of the vendor's: whichever scope this install is for, it
; replaces that install where the account may change it.
Function FindFirstRelease
  StrCpy $FirstRelease ""
  ${If} $Privileges != "Admin"
  ${AndIf} $Privileges != "Power"
    Return
  ${EndIf}
  InitPluginsDir
  StrCpy $R1 'registered-folder machine "$PLUGINSDIR\result.txt"'
  Call RunHelper
  ${If} $R0 == ${HELPER_FIRST_RELEASE}
    Call ReadHelperResult
    StrCpy $R1 'is-longadd "$R5\longadd.exe"'
    Call RunHelper
    ${IfThen} $R0 == ${HELPER_DONE} ${|} StrCpy $FirstRelease $R5 ${|}
  ${EndIf}
FunctionEnd

; What the first release left that no later one has: its README.md and
; LICENSE, its Start-menu folder with the shortcuts to its programs, and its
; vendor's key; and, where this install is not its update (another folder,
; or for one user), the rest of it, as an install elsewhere goes.
Function RemoveFirstRelease
  SetShellVarContext all
  Delete "$FirstRelease\README.md"
  Delete "$FirstRelease\LICENSE"
  !insertmacro REMOVE_OWN_SHORTCUT "" "$SMPROGRAMS\longadd\longadd.lnk" "$FirstRelease\longadd.exe"
  !insertmacro REMOVE_OWN_SHORTCUT "" "$SMPROGRAMS\longadd\Uninstall.lnk" "$FirstRelease\Uninstall.exe"
  RMDir "$SMPROGRAMS\longadd"
  DeleteRegKey HKLM "Software\the longadd developers\longadd"
  DeleteRegKey /ifempty HKLM "Software\the longadd developers"
  StrCpy $R0 0
  ${If} $FirstRelease != $RegisteredDir
    ; Its uninstaller, CPack's, carries no version information to know it
    ; by: it is the one its registration names beside its longadd.exe.
    Delete "$FirstRelease\Uninstall.exe"
    StrCpy $R5 $FirstRelease
    Push $AddedToPath
    Push $MadeFolder
    StrCpy $AddedToPath 0  ; it never changed PATH
    StrCpy $MadeFolder 1
    Call RemoveInstall
    Pop $MadeFolder
    Pop $AddedToPath
  ${EndIf}
  ${If} $PathScope == user
    SetShellVarContext current
  ${EndIf}
FunctionEnd
