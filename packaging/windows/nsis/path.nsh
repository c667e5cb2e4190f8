; PATH: the entry an install added is taken off again by its uninstall, as
; the registration's AddedToPath records it. The helper does the editing,
; one entry at a time; the install adds the entry in RegisterInstall.

!macro PATH_FUNCTIONS un
  ; Takes off the PATH entry that the install in the folder $R5 added, as
  ; $AddedToPath says, and the PATH value with it when the install made it
  ; and nothing else is left. A PATH that cannot be read or written is left
  ; as it is, and said so.
  Function ${un}RemovePathEntry
    ${If} $AddedToPath == 1
      StrCpy $R1 'path-remove $PathScope "$R5"'
    ${ElseIf} $AddedToPath == 2
      StrCpy $R1 'path-remove-made $PathScope "$R5"'
    ${Else}
      Return
    ${EndIf}
    Call ${un}RunHelper
    ${If} $R0 != ${HELPER_DONE}
    ${AndIf} $R0 != ${HELPER_NOTHING_TO_DO}  ; the entry is gone already
      DetailPrint "PATH could not be read whole or written; $R5 was left in it"
      SetErrorLevel ${EXIT_PATH_LEFT}
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro PATH_FUNCTIONS ""
!insertmacro PATH_FUNCTIONS "un."
