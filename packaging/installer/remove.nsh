; Removing an install: the uninstall's, an install replaced elsewhere, and
; what a failed first install takes back. Only what longadd put there goes.

; Deletes the shortcut when it starts the program given: one that starts
; another is the user's own, and stays.
!macro REMOVE_OWN_SHORTCUT un shortcut program
  StrCpy $R1 'shortcut-leads-to "${shortcut}" "${program}"'
  Call ${un}RunHelper
  ${IfThen} $R0 == 0 ${|} Delete "${shortcut}" ${|}
!macroend

!macro REMOVE_FUNCTIONS un
  ; Removes the install in the folder $R5, whose registration says
  ; $AddedToPath and $MadeFolder, in the scope set: its files, its PATH entry,
  ; its shortcut and its registration, and the folder if the install made it
  ; and nothing else is left in it. longadd.exe goes first: when it cannot
  ; (started since the checks), $R0 is 5 and everything stays, so that Apps
  ; can remove it later; otherwise $R0 is 0.
  Function ${un}RemoveInstall
    ClearErrors
    Delete "$R5\longadd.exe"
    ${If} ${Errors}
      StrCpy $R0 ${EXIT_RUNNING}
      Return
    ${EndIf}
    Call ${un}RemovePathEntry
    ; SHCTX and $SMPROGRAMS are the install's scope.
    !insertmacro REMOVE_OWN_SHORTCUT "${un}" "$SMPROGRAMS\longadd.lnk" "$R5\longadd.exe"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    Delete "$R5\README.txt"
    Delete "$R5\LICENSE.txt"
    Delete "$R5\Uninstall.exe"
    ${If} $MadeFolder == 1
      RMDir "$R5"
    ${EndIf}
    StrCpy $R0 0
  FunctionEnd
!macroend
!insertmacro REMOVE_FUNCTIONS ""
!insertmacro REMOVE_FUNCTIONS "un."
