; The per-user installer of Korvel TV for Windows, made by scripts/build-windows with makensis:
;   makensis -DVERSION=1.0.0.0 -DDIST=<dist folder> -DREADME=<README.md> -DFILES=<files.nsh>
;            -DOUTFILE=<setup.exe> windows-installer.nsi
; FILES lists the dist folder's files and folders (uninstall-files.nsh: the uninstaller removes
; those names and no others). No administrator rights: the program folder is one the user can
; write, so that the feed, the pages and the settings stay beside the program.
;
; Silent use (/S) for offices that roll it out:
;   /AUTOBRELLO=1 or /AUTOBRELLO=0  show the ride list right after start, or not (unset: as it is)
;   /NOAUTOSTART                    no start at log-on
;   /NOSTART                        do not start the program when the installation is done
;   /D=<folder>                     another program folder (last on the command line)
; The uninstaller's /PURGE removes the office's data as well.
; A 64-bit installer for the 64-bit program: it runs where the program runs, and Wine runs it
; without 32-bit support.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define PRODUCT "Korvel TV"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvelTV"
!define SETTINGS "KorvelTV.xml"
!define FILE_ATTRIBUTE_READONLY 1
!define FILE_ATTRIBUTE_REPARSE_POINT 0x400

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\KorvelTV"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1043 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1043 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1043 "FileDescription" "${PRODUCT} installatie"
VIAddVersionKey /LANG=1043 "LegalCopyright" "Korvel"

Var AutoBrello      ; "TRUE", "FALSE" or "" (leave the settings as they are)
Var AutoStart       ; 1 or 0
Var StartAfter      ; 1 or 0
Var AutoBrelloBox
Var AutoStartBox

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} nu starten"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_DIRECTORY
Page custom ChoicesPage ChoicesLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Dutch"

Function .onInit
  StrCpy $AutoBrello ""
  StrCpy $AutoStart 1
  StrCpy $StartAfter 1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOBRELLO=" $1
  ${IfNot} ${Errors}
    ${If} $1 == 1
      StrCpy $AutoBrello "TRUE"
    ${Else}
      StrCpy $AutoBrello "FALSE"
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NOAUTOSTART" $1
  ${IfNot} ${Errors}
    StrCpy $AutoStart 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NOSTART" $1
  ${IfNot} ${Errors}
    StrCpy $StartAfter 0
  ${EndIf}
FunctionEnd

; The choices, shown as the settings are now: an existing settings file's AutoBrello.
Function ChoicesPage
  !insertmacro MUI_HEADER_TEXT "Instellingen" "Hoe ${PRODUCT} op deze PC start."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateCheckbox} 0 0 100% 12u "${PRODUCT} starten bij het aanmelden van deze gebruiker"
  Pop $AutoStartBox
  ${If} $AutoStart == 1
    ${NSD_Check} $AutoStartBox
  ${EndIf}
  ${NSD_CreateCheckbox} 0 20u 100% 12u "Automatisch Brello opstarten na start programma"
  Pop $AutoBrelloBox
  ${If} $AutoBrello == ""
    ClearErrors
    FileOpen $1 "$INSTDIR\${SETTINGS}" r
    ${IfNot} ${Errors}
      ${Do}
        ClearErrors
        FileRead $1 $2
        ${If} ${Errors}
          ${ExitDo}
        ${EndIf}
        ${WordFind} $2 "<AutoBrello_Checked>TRUE<" "E+1" $3
        ${IfNot} ${Errors}
          ${NSD_Check} $AutoBrelloBox
        ${EndIf}
      ${Loop}
      FileClose $1
    ${EndIf}
  ${ElseIf} $AutoBrello == "TRUE"
    ${NSD_Check} $AutoBrelloBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ChoicesLeave
  ${NSD_GetState} $AutoStartBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AutoStart 1
  ${Else}
    StrCpy $AutoStart 0
  ${EndIf}
  ${NSD_GetState} $AutoBrelloBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AutoBrello "TRUE"
  ${ElseIf} ${FileExists} "$INSTDIR\${SETTINGS}"
    StrCpy $AutoBrello "FALSE"
  ${Else}
    StrCpy $AutoBrello ""  ; the program's default, no file needed
  ${EndIf}
FunctionEnd

; The running copy of this folder (and its log-on start) ends as after "Afsluiten", so that its
; settings are written before anything here changes.
!macro EndRunningCopy
  ${If} ${FileExists} "$INSTDIR\KorvelTV.exe"
    DetailPrint "${PRODUCT} beëindigen"
    ExecWait '"$INSTDIR\KorvelTV.exe" --end' $0
    ${If} $0 != 0
      DetailPrint "${PRODUCT} gaf geen gehoor (status $0)"
    ${EndIf}
  ${EndIf}
!macroend

; Writes AutoBrello into the settings file while the program is not running: a new file in the
; layout the program reads, or only the AutoBrello_Checked element of an existing one, every
; other byte kept. A read-only settings file stays as it is, as the program leaves it.
Function WriteAutoBrello
  ${If} $AutoBrello == ""
    Return
  ${EndIf}
  StrCpy $R0 "$INSTDIR\${SETTINGS}"
  ${IfNot} ${FileExists} $R0
    FileOpen $1 "$R0.new" w
    FileWrite $1 '<?xml version="1.0" encoding="iso-8859-1"?>$\r$\n<Configuration>$\r$\n'
    FileWrite $1 '  <Hoofdscherm>$\r$\n'
    FileWrite $1 '    <AutoBrello_Checked>$AutoBrello</AutoBrello_Checked>$\r$\n'
    FileWrite $1 '  </Hoofdscherm>$\r$\n</Configuration>$\r$\n'
    FileClose $1
    Rename "$R0.new" $R0
    Return
  ${EndIf}
  System::Call 'kernel32::GetFileAttributesW(w R0) i .r0'
  IntOp $0 $0 & ${FILE_ATTRIBUTE_READONLY}
  ${If} $0 != 0
    DetailPrint "${SETTINGS} is alleen-lezen: ongewijzigd"
    Return
  ${EndIf}
  ClearErrors
  FileOpen $1 $R0 r
  FileOpen $2 "$R0.new" w
  StrCpy $3 0  ; the element was found
  ${Do}
    ClearErrors
    FileRead $1 $4
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${WordReplace} $4 "<AutoBrello_Checked>TRUE<" "<AutoBrello_Checked>$AutoBrello<" "+" $5
    ${WordReplace} $5 "<AutoBrello_Checked>FALSE<" "<AutoBrello_Checked>$AutoBrello<" "+" $5
    ${If} $5 != $4
    ${OrIf} $4 == "    <AutoBrello_Checked>$AutoBrello</AutoBrello_Checked>$\r$\n"
      StrCpy $3 1
    ${EndIf}
    FileWrite $2 $5
    ; A file without the element gets it as the first setting of its section.
    ${If} $3 == 0
      ${WordFind} $4 "<Hoofdscherm>" "E+1" $6
      ${IfNot} ${Errors}
        FileWrite $2 '    <AutoBrello_Checked>$AutoBrello</AutoBrello_Checked>$\r$\n'
        StrCpy $3 1
      ${EndIf}
    ${EndIf}
  ${Loop}
  FileClose $1
  FileClose $2
  System::Call 'kernel32::MoveFileExW(w "$R0.new", w R0, i 1) i .r0'
  ${If} $0 == 0
    Delete "$R0.new"
    DetailPrint "${SETTINGS} kon niet worden bijgewerkt"
  ${EndIf}
FunctionEnd

Function StartProgram
  ${If} $AutoStart == 1
    Exec '"$INSTDIR\KorvelTVStart.exe"'
  ${Else}
    Exec '"$INSTDIR\KorvelTV.exe"'
  ${EndIf}
FunctionEnd

Section "${PRODUCT}"
  !insertmacro EndRunningCopy
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File /r "${DIST}\*.*"
  File "/oname=README.md" "${README}"
  Call WriteAutoBrello

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\KorvelTV.exe"
  ${If} $AutoStart == 1
    WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\KorvelTVStart.exe"'
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Korvel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KorvelTV.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} ${Silent}
  ${AndIf} $StartAfter == 1
    Call StartProgram
  ${EndIf}
SectionEnd

; Only files by name, never through a folder that is a link or a junction (the dispatch PC's
; share): such a folder is left with everything in it.
Function un.IsLinkFolder
  Exch $0
  System::Call 'kernel32::GetFileAttributesW(w r0) i .r0'
  ${If} $0 == -1
    StrCpy $0 0
  ${Else}
    IntOp $0 $0 & ${FILE_ATTRIBUTE_REPARSE_POINT}
  ${EndIf}
  Exch $0
FunctionEnd

Section "Uninstall"
  !insertmacro EndRunningCopy
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  !include "${FILES}"
  Delete "$INSTDIR\README.md"
  ; What the updater and the programs keep beside their files.
  Delete "$INSTDIR\*.previous"
  Delete "$INSTDIR\*.new"
  Delete "$INSTDIR\*.aside-*"
  Delete "$INSTDIR\KorvelTV.lock"
  Delete "$INSTDIR\KorvelTV.lock.rmlock"
  Delete "$INSTDIR\KorvelTVStart.lock"
  Delete "$INSTDIR\KorvelUpdater.log"
  Delete "$INSTDIR\KorvelUpdater.log.1"
  Delete "$INSTDIR\KorvelUpdater.journal"

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    Delete "$INSTDIR\KorvelTV.xml"
    Delete "$INSTDIR\KorvelTV.xml.bak"
    Delete "$INSTDIR\KorvelTV.xml.??????"
    Delete "$INSTDIR\KorvelTVTitels.xml"
    Delete "$INSTDIR\KorvelTVTitels.xml.bak"
    Delete "$INSTDIR\KorvelTVTitels.xml.??????"
    Push "$INSTDIR\KorvelTV"
    Call un.IsLinkFolder
    Pop $1
    Push "$INSTDIR\KorvelTV\XML"
    Call un.IsLinkFolder
    Pop $2
    ${If} $1 != 0
    ${OrIf} $2 != 0
      DetailPrint "KorvelTV\XML is een koppeling: blijft zoals het is"
    ${Else}
      Delete "$INSTDIR\KorvelTV\XML\TV_KORVEL.XML"
      Delete "$INSTDIR\KorvelTV\XML\TV_KORVEL_PUB_*.RTF"
      RMDir "$INSTDIR\KorvelTV\XML"
    ${EndIf}
    ${If} $1 == 0
      RMDir "$INSTDIR\KorvelTV\LOGS"
      RMDir "$INSTDIR\KorvelTV"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
