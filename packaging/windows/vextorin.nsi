; The Windows setup: a per-user install without administrator rights, so that vextorin.cfg can
; live beside the program. Built by `cmake --build build/win --target setup`, which defines
; VERSION, VERSION4, COPYRIGHT, EXE, ICON, SIDE, README, LICENSE and OUTFILE.

Unicode true
SetCompressor /SOLID lzma
!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vextorin"
!define FORM_CLASS "VextorinForm1"

Name "Vextorin"
Caption "Vextorin ${VERSION} Setup"
UninstallCaption "Vextorin ${VERSION} Uninstall"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Vextorin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Vextorin ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Vextorin"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION4}"
VIAddVersionKey /LANG=1033 "FileDescription" "Vextorin ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Vextorin project"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE}"
; Drawn in whole pixels: shown as it is, never stretched.
!define MUI_WELCOMEFINISHPAGE_BITMAP_NOSTRETCH
!define MUI_WELCOMEPAGE_TEXT "Vextorin starts one command of your choice when it starts, and again every few minutes. It waits as a rocket in the notification area.$\r$\n$\r$\nIt is installed for you alone, without administrator rights.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
; The licence on a page of its own before anything is installed. The MIT licence asks for no
; agreement to use the program, so the page is read and passed with Next, not "I Agree".
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "Vextorin is free software under the MIT licence."
!define MUI_LICENSEPAGE_TEXT_TOP "Press Page Down to see the rest of the licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, copy, change and share Vextorin under these terms. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom OptionsPage OptionsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Vextorin now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartNow
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Vextorin will be removed from the following folder. Your settings, vextorin.cfg, stay in it. Click Uninstall to start."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var StartAtLogOn
Var StartAtLogOnBox

; Sets $0 to 1 when a Vextorin started from $INSTDIR is running: its window, found by class,
; belongs to a process whose image is our program. A copy elsewhere is none of our business.
!macro DEFINE_IS_RUNNING prefix
Function ${prefix}IsRunning
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $0 0
  StrCpy $1 0
  ${Do}
    FindWindow $1 "${FORM_CLASS}" "" 0 $1
    ${IfThen} $1 == 0 ${|} ${Break} ${|}
    System::Call "user32::GetWindowThreadProcessId(p r1, *i .r2)"
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call "kernel32::OpenProcess(i 0x1000, i 0, i r2) p .r3"
    ${If} $3 P<> 0
      System::Call "kernel32::QueryFullProcessImageNameW(p r3, i 0, w .r4, *i ${NSIS_MAX_STRLEN})"
      System::Call "kernel32::CloseHandle(p r3)"
      ${If} $4 == "$INSTDIR\vextorin.exe"
        StrCpy $0 1
        ${Break}
      ${EndIf}
    ${EndIf}
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Asks the user to quit the running copy; a silent run, or a user who cancels, ends with
; exit code 2 before anything is changed.
Function ${prefix}WaitUntilNotRunning
  ${Do}
    Call ${prefix}IsRunning
    ${IfThen} $0 == 0 ${|} ${Break} ${|}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Vextorin is running.$\r$\n$\r$\nQuit it first: click its rocket in the notification area, then the small x at the top right of its window, and answer Yes. Then click Retry." /SD IDCANCEL IDRETRY +2
    Abort "Vextorin is still running: nothing was changed."
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_IS_RUNNING ""
!insertmacro DEFINE_IS_RUNNING "un."

Function .onInit
  ; On by default, and so also in a silent install.
  StrCpy $StartAtLogOn ${BST_CHECKED}
FunctionEnd

Function OptionsPage
  !insertmacro MUI_HEADER_TEXT "Options" "Where Vextorin goes, and when it starts."
  nsDialogs::Create 1018
  Pop $0
  ${IfThen} $0 == error ${|} Abort ${|}
  ${NSD_CreateLabel} 0 0 100% 24u "Vextorin will be installed in$\r$\n$INSTDIR"
  Pop $0
  ${NSD_CreateLabel} 0 30u 100% 24u "Its settings file, vextorin.cfg, is kept in the same folder and is left in place when Vextorin is uninstalled."
  Pop $0
  ${NSD_CreateCheckbox} 0 64u 100% 12u "Start Vextorin when I &log on"
  Pop $StartAtLogOnBox
  ${NSD_SetState} $StartAtLogOnBox $StartAtLogOn
  nsDialogs::Show
FunctionEnd

Function OptionsPageLeave
  ${NSD_GetState} $StartAtLogOnBox $StartAtLogOn
FunctionEnd

Function StartNow
  ; The shortcuts' "Start in": the program keeps its settings in the folder it is started in.
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\vextorin.exe"'
FunctionEnd

Section "Vextorin"
  Call WaitUntilNotRunning
  SetOutPath "$INSTDIR"
  ; The new program is written beside the old one and then put in its place in one step, so a
  ; failed copy leaves the old program whole.
  File "/oname=vextorin.exe.new" "${EXE}"
  System::Call "kernel32::MoveFileExW(w '$INSTDIR\vextorin.exe.new', w '$INSTDIR\vextorin.exe', i 1) i .r0"
  ${If} $0 == 0
    Delete "$INSTDIR\vextorin.exe.new"
    Abort "Could not replace $INSTDIR\vextorin.exe: nothing was changed."
  ${EndIf}
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Vextorin.lnk" "$INSTDIR\vextorin.exe" "" "$INSTDIR\vextorin.exe" 0 SW_SHOWNORMAL "" "Runs a command every few minutes"
  ${If} $StartAtLogOn == ${BST_CHECKED}
    CreateShortcut "$SMSTARTUP\Vextorin.lnk" "$INSTDIR\vextorin.exe" "" "$INSTDIR\vextorin.exe" 0 SW_SHOWNORMAL "" "Runs a command every few minutes"
  ${Else}
    Delete "$SMSTARTUP\Vextorin.lnk"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vextorin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vextorin project"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vextorin.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Call un.WaitUntilNotRunning
  Delete "$INSTDIR\vextorin.exe"
  Delete "$INSTDIR\vextorin.exe.new"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Vextorin.lnk"
  Delete "$SMSTARTUP\Vextorin.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; vextorin.cfg and its backups are the user's settings: the folder stays while they do.
  RMDir "$INSTDIR"
SectionEnd
