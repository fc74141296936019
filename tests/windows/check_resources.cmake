# Reads the resources of a Windows executable linked with the program's
# resource file back with windres and requires both declarations of the
# manifest: per-monitor DPI awareness (V2, then V1) and version 6 of the
# common controls.
#
#   cmake -DWINDRES=... -DEXE=... -P check_resources.cmake
foreach(var WINDRES EXE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} not given")
    endif()
endforeach()

execute_process(COMMAND "${WINDRES}" -i "${EXE}" -O rc
                OUTPUT_VARIABLE rc ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "windres could not read ${EXE}: ${error}")
endif()

# windres writes the manifest as the strings of resource 1 of type 24, with
# doubled quotes; the manifest is the executable's only resource.
set(expected
    "1 24 /* RT_MANIFEST */"
    "<dpiAwareness xmlns=\"\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\"\">PerMonitorV2, PerMonitor</dpiAwareness>"
    "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
    "publicKeyToken=\"\"6595b64144ccf1df\"\"")
set(missing "")
foreach(text IN LISTS expected)
    string(FIND "${rc}" "${text}" at)
    if(at EQUAL -1)
        list(APPEND missing "${text}")
    else()
        message(STATUS "found: ${text}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${EXE} lacks:\n  ${missing}\nwindres read:\n${rc}")
endif()
