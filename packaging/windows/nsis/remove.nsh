; Removing an install: the uninstall's, an install replaced elsewhere, and
; what a failed first install takes back. Only what longadd put there goes.

; Deletes the shortcut when it starts the program given: one that starts
; another is the user's own, and stays.
!macro REMOVE_OWN_SHORTCUT un shortcut program
  StrCpy $R1 'shortcut-leads-to "${shortcut}" "${program}"'
  Call ${un}RunHelper
  ${IfThen} $R0 == ${HELPER_DONE} ${|} Delete "${shortcut}" ${|}
!macroend

; Whether the file of that name in the folder $R5 is longadd's, by the
; helper's marks ($PLUGINSDIR\shipped holds this release's texts): $R0 is
; ${HELPER_DONE} when it is; one that is there and is not is added to
; $KeptFiles.
!macro IS_OURS un name
  StrCpy $R1 'is-ours "$R5\${name}" "$PLUGINSDIR\shipped"'
  Call ${un}RunHelper
  ${If} $R0 != ${HELPER_DONE}
  ${AndIf} ${FileExists} "$R5\${name}"
    DetailPrint "Kept $R5\${name}: it is not longadd's"
    StrCpy $KeptFiles "$KeptFiles$\r$\n${name}"
  ${EndIf}
!macroend
; The file goes only when it is longadd's: a folder that a registration
; names may hold another program's files of the same names. A step of
; files.nsh's lists, it takes the prefix of the functions it calls from
; FILES_UN.
!macro REMOVE_IF_OURS name
  !insertmacro IS_OURS "${FILES_UN}" "${name}"
  ${IfThen} $R0 == ${HELPER_DONE} ${|} Delete "$R5\${name}" ${|}
!macroend

!macro REMOVE_FUNCTIONS un
  ; Removes the install in the folder $R5, whose registration says
  ; $AddedToPath and $MadeFolder, in the scope set: its files, its PATH entry,
  ; its shortcut and its registration, and the folder if the install made it
  ; and nothing else is left in it. longadd.exe goes first: when it cannot
  ; (started since the checks), $R0 is 5 and everything stays, so that Apps
  ; can remove it later; otherwise $R0 is 0.
  Function ${un}RemoveInstall
    StrCpy $KeptFiles ""
    !insertmacro IS_OURS "${un}" "longadd.exe"
    ${If} $R0 == ${HELPER_DONE}
      ClearErrors
      Delete "$R5\longadd.exe"
      ${If} ${Errors}
        StrCpy $R0 ${EXIT_RUNNING}
        Return
      ${EndIf}
    ${EndIf}
    Call ${un}RemovePathEntry
    ; SHCTX and $SMPROGRAMS are the install's scope.
    !insertmacro REMOVE_OWN_SHORTCUT "${un}" "$SMPROGRAMS\longadd.lnk" "$R5\longadd.exe"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    !insertmacro FOR_EACH_FILE_BESIDE_THE_PROGRAM REMOVE_IF_OURS
    ${If} $MadeFolder == 1
      RMDir "$R5"
    ${EndIf}
    StrCpy $R0 0
  FunctionEnd
!macroend
!define FILES_UN ""
!insertmacro REMOVE_FUNCTIONS ""
!undef FILES_UN
!define FILES_UN "un."
!insertmacro REMOVE_FUNCTIONS "un."
!undef FILES_UN
