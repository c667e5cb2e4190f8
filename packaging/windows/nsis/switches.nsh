; The command line, read before anything else: the switches the installer
; knows, and the /D folder checked and taken in full.

; The switches: /S and /NCRC are NSIS's own, /ADDTOPATH, /CurrentUser and
; /AllUsers this installer's (and /ELEVATED=..., which it gives the copy it
; starts elevated), and /D=FOLDER, which must come last. Anything
; else stops the installer before it changes anything.
Function CheckSwitches
  ; $CMDLINE has lost /D= by now; the process's own command line has not.
  System::Call 'kernel32::GetCommandLineW() t .R0'
  ; The program's own name first, quoted or up to the first space.
  StrCpy $R1 $R0 1
  StrCpy $R2 1
  ${If} $R1 == '"'
    ${Do}
      StrCpy $R1 $R0 1 $R2
      IntOp $R2 $R2 + 1
      ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
    ${LoopUntil} $R1 == '"'
  ${Else}
    ${Do}
      StrCpy $R1 $R0 1 $R2
      ${IfThen} $R1 == " " ${|} ${ExitDo} ${|}
      ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
      IntOp $R2 $R2 + 1
    ${Loop}
  ${EndIf}
  StrCpy $R0 $R0 "" $R2
  StrCpy $Switches $R0
  StrCpy $ElevatedCopy ""
  StrCpy $R5 ""  ; the folder given with /D=
  StrCpy $R6 0   ; 1 once /D= is seen
  StrCpy $ScopeAsked ""
  StrCpy $PathAsked 0
  ${Do}
    StrCpy $R1 $R0 1
    ${If} $R1 == " "
      StrCpy $R0 $R0 "" 1
      ${Continue}
    ${EndIf}
    ${IfThen} $R0 == "" ${|} ${ExitDo} ${|}
    StrCpy $R1 $R0 3
    ${If} $R1 S== "/D="
      StrCpy $R5 $R0 "" 3
      StrCpy $R6 1
      ${ExitDo}
    ${EndIf}
    StrCpy $R2 0  ; the length of the next word
    ${Do}
      StrCpy $R1 $R0 1 $R2
      ${IfThen} $R1 == " " ${|} ${ExitDo} ${|}
      ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
      IntOp $R2 $R2 + 1
    ${Loop}
    StrCpy $R3 $R0 $R2
    StrCpy $R0 $R0 "" $R2
    ${If} $R3 == "/ADDTOPATH"
      StrCpy $PathAsked 1
    ${ElseIf} $R3 == "/CurrentUser"
    ${OrIf} $R3 == "/AllUsers"
      StrCpy $R3 $R3 "" 1
      ${If} $ScopeAsked != ""
      ${AndIf} $ScopeAsked != $R3
        !insertmacro REFUSE ${EXIT_BAD_SWITCH} "/CurrentUser and /AllUsers cannot both be given. Nothing was changed."
      ${EndIf}
      StrCpy $ScopeAsked $R3
    ${ElseIf} $R3 S== "/ELEVATED=start"
    ${OrIf} $R3 S== "/ELEVATED=wizard"
      ; The installer's own, for the copy it starts elevated (rights.nsh).
      StrCpy $ElevatedCopy $R3 "" 10
    ${ElseIf} $R3 S!= "/S"
    ${AndIf} $R3 S!= "/NCRC"
      !insertmacro REFUSE ${EXIT_BAD_SWITCH} "Unknown switch: $R3$\r$\nThe switches are /S, /ADDTOPATH, /CurrentUser, /AllUsers and /D=FOLDER (last). Nothing was changed."
    ${EndIf}
  ${Loop}
  StrCpy $GivenDir ""
  ${If} $R6 == 1
    ${If} $R5 == ""
      !insertmacro REFUSE ${EXIT_BAD_SWITCH} "/D= names no folder. Nothing was changed."
    ${EndIf}
    ; NSIS puts its default folder in place of a /D it cannot use; that is
    ; no folder the user asked for.
    ; With backslashes for slashes, as NSIS takes it.
    ${WordReplace} $R5 "/" "\" "+" $R7
    StrCpy $R1 $R7 1 -1
    ${IfThen} $R1 == "\" ${|} StrCpy $R7 $R7 -1 ${|}
    ; NSIS takes no slashes in /D: a folder given with them is taken as the
    ; helper spells it, in full with backslashes.
    ${WordReplace} $R5 "/" "" "+" $R2
    StrCpy $R3 0  ; 1 when given without a slash
    ${IfThen} $R2 == $R5 ${|} StrCpy $R3 1 ${|}
    Call CheckFolder
    ${If} $R9 == ""
    ${AndIf} $R3 == 1
    ${AndIf} $R7 != $INSTDIR
      StrCpy $R9 "longadd cannot be installed into $R7: choose a folder of its own, such as C:\Tools\longadd."
    ${EndIf}
    ${If} $R9 != ""
      !insertmacro REFUSE ${EXIT_BAD_SWITCH} "$R9 Nothing was changed."
    ${EndIf}
    StrCpy $GivenDir $R5
  ${EndIf}
FunctionEnd
