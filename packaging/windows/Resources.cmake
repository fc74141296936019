# orvane_windows_resources(TARGET VERSION COMPANY): compiles the program's
# resource file (src/app/OrvaneViewer.rc: manifest, icon, version) into
# TARGET, with OrvaneViewerResources.h made for it in TARGET's binary folder.
# Shared by the program and the Windows test program that reads the
# resources back.
set(_orvane_resources_dir "${CMAKE_CURRENT_LIST_DIR}")

function(orvane_windows_resources target version company)
    get_filename_component(root "${_orvane_resources_dir}/../.." ABSOLUTE)
    string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" _ "${version}")
    if(NOT CMAKE_MATCH_0)
        message(FATAL_ERROR "orvane_windows_resources: version ${version} is not MAJOR.MINOR.PATCH")
    endif()
    # String literals of the resource compiler: a quote is doubled.
    string(REPLACE "\"" "\"\"" company_literal "${company}")
    set(header "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/OrvaneViewerResources.h")
    file(CONFIGURE OUTPUT "${header}" @ONLY CONTENT [=[
// Made by CMake (packaging/windows/Resources.cmake) for OrvaneViewer.rc.
#pragma once
#define ORVANE_VERSION_MAJOR @CMAKE_MATCH_1@
#define ORVANE_VERSION_MINOR @CMAKE_MATCH_2@
#define ORVANE_VERSION_PATCH @CMAKE_MATCH_3@
#define ORVANE_VERSION_TEXT "@version@"
#define ORVANE_COMPANY_NAME "@company_literal@"
#define ORVANE_ICON_FILE "@root@/packaging/icons/orvane-viewer.ico"
]=])
    set(rc "${root}/src/app/OrvaneViewer.rc")
    target_sources(${target} PRIVATE "${rc}")
    set_source_files_properties("${rc}" TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS "${root}/src/app/OrvaneViewer.manifest;${root}/packaging/icons/orvane-viewer.ico;${header}")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources")
endfunction()

# orvane_windows_version(TARGET VERSION COMPANY DESCRIPTION): a version
# resource alone (no manifest, no icon) for the program's other executables,
# as Explorer's properties and an IT inventory read them.
function(orvane_windows_version target version company description)
    string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" _ "${version}")
    if(NOT CMAKE_MATCH_0)
        message(FATAL_ERROR "orvane_windows_version: version ${version} is not MAJOR.MINOR.PATCH")
    endif()
    string(REPLACE "\"" "\"\"" company_literal "${company}")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    file(CONFIGURE OUTPUT "${rc}" @ONLY CONTENT [=[
// Made by CMake (packaging/windows/Resources.cmake): the version of @target@.exe.
#pragma code_page(65001)
#include <windows.h>

VS_VERSION_INFO VERSIONINFO
FILEVERSION @CMAKE_MATCH_1@, @CMAKE_MATCH_2@, @CMAKE_MATCH_3@, 0
PRODUCTVERSION @CMAKE_MATCH_1@, @CMAKE_MATCH_2@, @CMAKE_MATCH_3@, 0
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "041204B0"
        BEGIN
            VALUE "CompanyName", "@company_literal@"
            VALUE "FileDescription", "@description@"
            VALUE "FileVersion", "@version@"
            VALUE "InternalName", "@target@"
            VALUE "OriginalFilename", "@target@.exe"
            VALUE "ProductName", "Orvane Viewer"
            VALUE "ProductVersion", "@version@"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x0412, 1200
    END
END
]=])
    target_sources(${target} PRIVATE "${rc}")
endfunction()
