; The install's files, listed once: each step that goes over them is a
; macro taking a file's name, run for each by one of these. longadd.exe is
; the one that runs, and so the one a step may take first and on its own.

; README.txt, LICENSE.txt and NOTICES.txt: the texts, which the installer
; also keeps a copy of to know an install's own by (SHIP_TEXTS).
!macro FOR_EACH_TEXT step
  !insertmacro ${step} "README.txt"
  !insertmacro ${step} "LICENSE.txt"
  !insertmacro ${step} "NOTICES.txt"
!macroend
; Every file but longadd.exe.
!macro FOR_EACH_FILE_BESIDE_THE_PROGRAM step
  !insertmacro FOR_EACH_TEXT ${step}
  !insertmacro ${step} "Uninstall.exe"
!macroend
!macro FOR_EACH_FILE step
  !insertmacro ${step} "longadd.exe"
  !insertmacro FOR_EACH_FILE_BESIDE_THE_PROGRAM ${step}
!macroend

; This release's texts, in $PLUGINSDIR\shipped, which the helper's is-ours
; knows the install's own texts by.
!macro SHIP_TEXT name
  File "/oname=$PLUGINSDIR\shipped\${name}" "${STAGED}\${name}"
!macroend
!macro SHIP_TEXTS
  InitPluginsDir
  CreateDirectory "$PLUGINSDIR\shipped"
  !insertmacro FOR_EACH_TEXT SHIP_TEXT
!macroend

; The uninstaller's list leaves out its own Uninstall.exe, which may be
; the one running.
!macro FILES_IN_USE_FUNCTIONS un beside
  ; Whether the file $R1 is in use: $R0 is 1 when it is there and cannot be
  ; opened for writing, as Windows keeps a running program and as another
  ; program may keep a file it has open.
  Function ${un}IsInUse
    Push $R2
    StrCpy $R0 0
    ${If} ${FileExists} "$R1"
      ClearErrors
      FileOpen $R2 "$R1" a
      ${If} ${Errors}
        StrCpy $R0 1
      ${Else}
        FileClose $R2
      ${EndIf}
    ${EndIf}
    Pop $R2
  FunctionEnd

  ; Whether a file of the install in the folder $R5 is in use, checked before
  ; anything of it is replaced or removed: $R9 says which and what to do ("" when
  ; none is), $R8 the exit code. longadd.exe would be running. A file beside it
  ; held open by another program (an editor, a virus scanner) would stay as it
  ; is: half an update, or an install removed but for that file and its folder.
  Function ${un}CheckFilesInUse
    Push $R0
    Push $R1
    StrCpy $R9 ""
    StrCpy $R1 "$R5\longadd.exe"
    Call ${un}IsInUse
    ${If} $R0 == 1
      StrCpy $R9 "longadd.exe in $R5 ${IN_USE}"
      StrCpy $R8 ${EXIT_RUNNING}
    ${EndIf}
    !insertmacro ${beside} REFUSE_IF_HELD_OPEN
    Pop $R1
    Pop $R0
  FunctionEnd
!macroend
!macro REFUSE_IF_HELD_OPEN name
  ${If} $R9 == ""
    StrCpy $R1 "$R5\${name}"
    Call ${FILES_UN}IsInUse
    ${If} $R0 == 1
      StrCpy $R9 "$R5\${name} is open in another program. Close it and $Retry."
      StrCpy $R8 ${EXIT_FAILED}
    ${EndIf}
  ${EndIf}
!macroend
; REFUSE_IF_HELD_OPEN takes one name, as every step does: the prefix of
; the functions it calls comes with this define.
!define FILES_UN ""
!insertmacro FILES_IN_USE_FUNCTIONS "" FOR_EACH_FILE_BESIDE_THE_PROGRAM
!undef FILES_UN
!define FILES_UN "un."
!insertmacro FILES_IN_USE_FUNCTIONS "un." FOR_EACH_TEXT
!undef FILES_UN
