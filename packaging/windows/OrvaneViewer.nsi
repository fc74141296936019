; The installer a centre hands out: the program's folder for the person who
; runs it, without administrator rights. Made by scripts/windows with
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DCOMPANY=... -DDIST=<folder>
;            -DFILES=<uninstall list> -DICON=<.ico> -DOUTFILE=<setup.exe>
;
; Installs into %LOCALAPPDATA%\Programs\Orvane Viewer, makes the folder the
; program starts in, %APPDATA%\Orvane Viewer (its settings file and kept
; results live there, one per Windows account), a Start-menu shortcut and,
; when chosen, one on the desktop, both starting in that folder, and an entry
; under the account's installed programs. The uninstaller removes the
; program's files, the shortcuts and the entry, and leaves the settings folder.
; "/S" installs silently with the defaults (no desktop shortcut).

Unicode true
; The program is 64-bit only; a 64-bit installer runs where it does.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"

!define PRODUCT "Orvane Viewer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneViewer"
!define SETTINGS_DIR "$APPDATA\${PRODUCT}"

Name "${PRODUCT}"
UninstallCaption "${PRODUCT} 제거"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1042 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1042 "FileDescription" "${PRODUCT} ${VERSION} 설치"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "LegalCopyright" "${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

; A running copy holds its files: it is closed first, by the person (its
; hidden message window, class TfmMain, is there while the main window is).
; Silent, the installer stops instead (exit code 2).
!macro CloseRunningCopy
    retry:
    FindWindow $0 "TfmMain" "${PRODUCT}"
    ${If} $0 != 0
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${PRODUCT}가 실행 중입니다. 프로그램을 닫은 뒤 [다시 시도]를 눌러 주십시오." /SD IDCANCEL IDRETRY retry
        Abort
    ${EndIf}
!macroend

Function .onInit
    ; What Qt 6.4 runs on: 64-bit Windows 10, version 1809 (build 17763) or later.
    ${IfNot} ${AtLeastWin10}
    ${OrIfNot} ${AtLeastBuild} 17763
        MessageBox MB_ICONSTOP "${PRODUCT}는 Windows 10 버전 1809 (64비트) 이상에서 실행됩니다." /SD IDOK
        Abort
    ${EndIf}
    !insertmacro CloseRunningCopy
FunctionEnd

Function un.onInit
    !insertmacro CloseRunningCopy
FunctionEnd

Section "${PRODUCT}" SecProgram
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${DIST}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The working folder of the shortcuts, where the program reads and writes
    ; its files; SetOutPath makes it the shortcut's "Start in".
    CreateDirectory "${SETTINGS_DIR}"
    SetOutPath "${SETTINGS_DIR}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\OrvaneViewer.exe" "" "$INSTDIR\OrvaneViewer.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\OrvaneViewer.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "바탕 화면 바로 가기" SecDesktop
    SetShellVarContext current
    SetOutPath "${SETTINGS_DIR}"
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\OrvaneViewer.exe" "" "$INSTDIR\OrvaneViewer.exe" 0
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    ; The program's files by name, so that nothing else put in the folder goes.
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The settings folder stays: the saved sign-in and results not yet sent.
SectionEnd
