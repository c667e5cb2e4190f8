; The installer's helper, carried inside the installer and the uninstaller:
; how it is run, and the answers it gives (in its exit status, read by the
; names of helper_answers.nsh, and a folder in $PLUGINSDIR\result.txt),
; with the check of a folder.

!macro HELPER_RUN_FUNCTIONS un
  ; Runs the helper, carried inside, with the arguments in $R1; leaves its
  ; exit status in $R0.
  Function ${un}RunHelper
    InitPluginsDir
    File "/oname=$PLUGINSDIR\install_helper.exe" "${HELPER}"
    ClearErrors
    ExecWait '"$PLUGINSDIR\install_helper.exe" $R1' $R0
    ${If} ${Errors}
      ; Not started at all, as when a virus scanner still holds the file
      ; just written: once more, after a moment.
      Sleep 1000
      ClearErrors
      ExecWait '"$PLUGINSDIR\install_helper.exe" $R1' $R0
      ${IfThen} ${Errors} ${|} StrCpy $R0 ${HELPER_FAILED} ${|}
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro HELPER_RUN_FUNCTIONS ""
!insertmacro HELPER_RUN_FUNCTIONS "un."

; The folder that the helper wrote into $PLUGINSDIR\result.txt, into $R5;
; the error flag is set when there is none.
Function ReadHelperResult
  Push $R2
  ClearErrors
  FileOpen $R2 "$PLUGINSDIR\result.txt" r
  FileReadUTF16LE $R2 $R5
  FileClose $R2
  Delete "$PLUGINSDIR\result.txt"
  Pop $R2
FunctionEnd

; Takes the folder in $R5 in its one spelling, its full path, into $R5;
; $R9 says why it is no folder to install into, "" when it is one. Every
; other register is as it was.
Function CheckFolder
  Push $R0
  Push $R1
  StrCpy $R9 ""
  ; For all users, also no folder inside a profile: the elevated copy and a
  ; run asked for all users check it so, before the scope is chosen too.
  ${If} $ElevatedCopy != ""
  ${OrIf} $ScopeAsked == AllUsers
  ${OrIf} $Scope == AllUsers
    StrCpy $R1 'folder-for-all-users "$R5" "$PLUGINSDIR\result.txt"'
  ${Else}
    StrCpy $R1 'folder "$R5" "$PLUGINSDIR\result.txt"'
  ${EndIf}
  Call RunHelper
  ${If} $R0 == ${HELPER_DONE}
    Call ReadHelperResult
    ${IfThen} ${Errors} ${|} StrCpy $R9 "The folder $R5 could not be checked." ${|}
    Goto checked
  ${EndIf}
  IntOp $R0 $R0 - ${HELPER_FOLDER_REFUSED}
  ${Select} $R0
  ${Case} ${FOLDER_NOT_ABSOLUTE}
    StrCpy $R9 "$R5 is not the whole path of a folder."
  ${Case} ${FOLDER_BAD_CHARACTER}
    ${If} $PathAsked == 1
    ${OrIf} ${SectionIsSelected} ${path}
      StrCpy $R9 "$R5 holds a ';', a '%' or a quote, which would change what PATH says."
    ${Else}
      StrCpy $R9 "$R5 holds a ';', a '%' or a quote, which longadd's folder cannot hold: it could never be added to PATH."
    ${EndIf}
  ${Case} ${FOLDER_DRIVE_ROOT}
    StrCpy $R9 "$R5 is a drive or a share itself."
  ${Case} ${FOLDER_WINDOWS}
    StrCpy $R9 "$R5 is part of Windows."
  ${Case} ${FOLDER_PROGRAM_FILES}
    StrCpy $R9 "$R5 is a Program Files folder itself."
  ${Case} ${FOLDER_PROFILE_ROOT}
    StrCpy $R9 "$R5 is the folder of a user's profile, or of all of them."
  ${Case} ${FOLDER_IN_A_PROFILE}
    StrCpy $R9 "$R5 is inside a user's profile, which that user could change: an install for all users cannot go there."
  ${Case} ${FOLDER_TOO_LONG}
    StrCpy $R9 "$R5 is too long: the paths of longadd's files in it would pass the 259 characters that Windows programs and shortcuts can open."
  ${CaseElse}
    StrCpy $R9 "The folder $R5 could not be checked."
  ${EndSelect}
  StrCpy $R9 "$R9 longadd needs a folder of its own, such as C:\Tools\longadd."
  checked:
  Pop $R1
  Pop $R0
FunctionEnd
