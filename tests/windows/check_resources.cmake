# Reads the resources of a Windows executable linked with the program's
# resource file back with windres and requires both declarations of the
# manifest (per-monitor DPI awareness, V2 then V1, and version 6 of the common
# controls), the icon in the six sizes of packaging/icons/orvane-viewer.ico,
# 32 bits a pixel, and the version: VERSION as numbers and as text, the
# product's name and COMPANY, in a Korean Unicode block.
#
#   cmake -DWINDRES=... -DEXE=... -DVERSION=1.0.0 -DCOMPANY=... -P check_resources.cmake
#
# With -DVERSION_ONLY=NAME: the version alone, for the program's other
# executable NAME.exe (no manifest, no icon).
foreach(var WINDRES EXE VERSION COMPANY)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} not given")
    endif()
endforeach()

execute_process(COMMAND "${WINDRES}" -i "${EXE}" -O rc
                OUTPUT_VARIABLE rc ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "windres could not read ${EXE}: ${error}")
endif()

string(REPLACE "." ", " version_numbers "${VERSION}")
set(file_name "OrvaneViewer.exe")
if(VERSION_ONLY)
    set(file_name "${VERSION_ONLY}.exe")
endif()
string(REPLACE "\"" "\"\"" company_literal "${COMPANY}")
# windres writes the manifest as the strings of resource 1 of type 24, with
# doubled quotes; an icon group as one line per image: width, height (octal,
# 0 for 256), planes, bits a pixel, length and the image's resource number.
set(expected
    "1 24 /* RT_MANIFEST */"
    "<dpiAwareness xmlns=\"\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\"\">PerMonitorV2, PerMonitor</dpiAwareness>"
    "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
    "publicKeyToken=\"\"6595b64144ccf1df\"\""
    "1 14 /* RT_GROUP_ICON */"
    "0, 1, 6,\t /* Has 6 elements.  */"
    "\"\\020\\020\\000\\000\", 1, 32,"
    "\"\\030\\030\\000\\000\", 1, 32,"
    "\"\\040\\040\\000\\000\", 1, 32,"
    "\"\\060\\060\\000\\000\", 1, 32,"
    "\"\\100\\100\\000\\000\", 1, 32,"
    "\"\\000\\000\\000\\000\", 1, 32,"
    "1 VERSIONINFO"
    " FILEVERSION ${version_numbers}, 0\n"
    " PRODUCTVERSION ${version_numbers}, 0\n"
    "BLOCK \"041204B0\""
    "VALUE \"CompanyName\", \"${company_literal}\"\n"
    "VALUE \"FileVersion\", \"${VERSION}\"\n"
    "VALUE \"ProductName\", \"Orvane Viewer\"\n"
    "VALUE \"ProductVersion\", \"${VERSION}\"\n"
    "VALUE \"OriginalFilename\", \"${file_name}\"\n"
    "VALUE \"Translation\", 0x412, 1200")
if(VERSION_ONLY)
    list(FILTER expected EXCLUDE REGEX "RT_MANIFEST|dpiAwareness|Common-Controls|publicKeyToken|RT_GROUP_ICON|elements|, 1, 32,")
endif()
set(missing "")
foreach(text IN LISTS expected)
    string(FIND "${rc}" "${text}" at)
    if(at EQUAL -1)
        list(APPEND missing "${text}")
    else()
        string(STRIP "${text}" shown)
        message(STATUS "found: ${shown}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${EXE} lacks:\n  ${missing}\nwindres read:\n${rc}")
endif()
