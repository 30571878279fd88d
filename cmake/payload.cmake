# The payload table, the one place that names the installation set's files:
# the resource name, the file in the installation set and in the working
# folder, and for a compressed row the plain file it is packed from.
set(PAYLOAD_ROWS
    "Test1|QuodraServMan.ex_|QuodraServMan.exe"
    "Test2|QuodraServ.ex_|QuodraServ.exe"
    "Test3|QuodraServMan.ch_|QuodraServMan.chm"
    "Test4|Liesmich.txt|"
    "Test5|Vertrag.txt|"
    "Test6|Setup.ex_|Setup.exe"
    "Test7|Setup.lst|")
# The row that the launcher expands and starts, and the installation list
# that the started setup program reads.
set(PAYLOAD_SETUP_ROW Test6)
set(PAYLOAD_LIST_ROW Test7)
# The application title; the working folder in the temporary folder is named
# the prefix followed by the title.
set(PAYLOAD_APP_TITLE Setup_BrenvikServer)
set(PAYLOAD_WORK_FOLDER_PREFIX Inst-)
# The resource type of the rows and of the payload digest.
set(PAYLOAD_RESOURCE_TYPE FILE)

# The fields of a row of PAYLOAD_ROWS, or of any "a|b|c" row whose third
# field may be missing; plain is empty for a row that is not compressed.
function(payload_row row out_resource out_file out_plain)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 resource)
    list(GET fields 1 file)
    list(LENGTH fields count)
    set(plain "")
    if(count EQUAL 3)
        list(GET fields 2 plain)
    endif()
    set(${out_resource} ${resource} PARENT_SCOPE)
    set(${out_file} ${file} PARENT_SCOPE)
    set(${out_plain} "${plain}" PARENT_SCOPE)
endfunction()

# A row's resource name as stored: in capitals, as resource compilers store
# names (FindResourceA ignores case).
function(payload_stored_name resource out_stored)
    string(TOUPPER ${resource} stored)
    set(${out_stored} ${stored} PARENT_SCOPE)
endfunction()

# The file names of the row with the given resource name.
function(payload_row_named resource out_file out_plain)
    foreach(row IN LISTS PAYLOAD_ROWS)
        payload_row("${row}" name file plain)
        if(name STREQUAL resource)
            set(${out_file} ${file} PARENT_SCOPE)
            set(${out_plain} "${plain}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "The payload table has no row ${resource}")
endfunction()

# Writes the table for the tests and scripts to output, one "key=value" a
# line (rows as "row=resource|file|plain", in table order), and sets
# PAYLOAD_TABLE_FILE to it. The file changes only when the table does.
function(write_payload_table output)
    payload_row_named(${PAYLOAD_SETUP_ROW} compressed_setup setup)
    payload_row_named(${PAYLOAD_LIST_ROW} list list_plain)
    set(content "app_title=${PAYLOAD_APP_TITLE}\n")
    string(APPEND content "work_folder=${PAYLOAD_WORK_FOLDER_PREFIX}${PAYLOAD_APP_TITLE}\n")
    string(APPEND content "setup_program=${setup}\n")
    string(APPEND content "compressed_setup_program=${compressed_setup}\n")
    string(APPEND content "installation_list=${list}\n")
    foreach(row IN LISTS PAYLOAD_ROWS)
        string(APPEND content "row=${row}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${output} CONTENT "${content}" @ONLY)
    set(PAYLOAD_TABLE_FILE ${output} PARENT_SCOPE)
endfunction()

# The interface library payload_rows, whose payload_rows.h gives the table
# to the launcher's code and hzl's.
function(add_payload_rows_library)
    payload_row_named(${PAYLOAD_SETUP_ROW} PAYLOAD_COMPRESSED_SETUP PAYLOAD_SETUP_PROGRAM)
    set(PAYLOAD_ROW_ENTRIES "")
    foreach(row IN LISTS PAYLOAD_ROWS)
        payload_row("${row}" resource file plain)
        payload_stored_name(${resource} stored)
        string(APPEND PAYLOAD_ROW_ENTRIES "    {\"${resource}\", \"${stored}\", \"${file}\", \"${plain}\"},\n")
    endforeach()
    list(LENGTH PAYLOAD_ROWS PAYLOAD_ROW_COUNT)
    set(folder ${CMAKE_BINARY_DIR}/payload_rows)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/payload_rows.h.in ${folder}/payload_rows.h @ONLY)
    add_library(payload_rows INTERFACE)
    target_include_directories(payload_rows INTERFACE ${folder})
endfunction()

set(LAUNCHER_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../payload/launcher.rc.in)
set(LAUNCHER_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../payload/launcher.manifest)

# The host's hzl, which packs plain files at build time: the one given by
# HZL_EXECUTABLE, or else one built here for the host as an external project.
function(host_hzl out_program out_depends)
    if(HZL_EXECUTABLE)
        set(${out_program} ${HZL_EXECUTABLE} PARENT_SCOPE)
        set(${out_depends} ${HZL_EXECUTABLE} PARENT_SCOPE)
        return()
    endif()
    set(program ${CMAKE_BINARY_DIR}/host-hzl/tools/hzl/hzl)
    if(NOT TARGET host_hzl)
        include(ExternalProject)
        ExternalProject_Add(host_hzl
            SOURCE_DIR ${CMAKE_SOURCE_DIR}
            BINARY_DIR ${CMAKE_BINARY_DIR}/host-hzl
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=
            BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target hzl
            BUILD_BYPRODUCTS ${program}
            INSTALL_COMMAND ""
            BUILD_ALWAYS ON)
    endif()
    set(${out_program} ${program} PARENT_SCOPE)
    set(${out_depends} host_hzl PARENT_SCOPE)
endfunction()

# Packs a plain file into a compressed payload file at build time.
function(pack_payload_file input output)
    host_hzl(hzl hzl_depends)
    add_custom_command(OUTPUT ${output}
        COMMAND ${hzl} pack ${input} ${output}
        DEPENDS ${input} ${hzl_depends}
        COMMENT "Packing ${output}"
        VERBATIM)
endfunction()

# A launcher linked with FILES, one for each row in table order ("-" leaves
# a row out), and ICON, as NAME.exe (default BrenvikServerSetup) in
# OUTPUT_DIR: without FILES the stub, with them a test variant.
function(add_launcher target)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;ICON;NAME" "FILES" ${ARGN})
    if(NOT ARG_NAME)
        set(ARG_NAME BrenvikServerSetup)
    endif()
    set(entries "")
    set(digested "")
    set(index 0)
    foreach(row IN LISTS PAYLOAD_ROWS)
        payload_row("${row}" resource name plain)
        set(file "-")
        if(ARG_FILES)
            list(GET ARG_FILES ${index} file)
        endif()
        if(NOT file STREQUAL "-")
            payload_stored_name(${resource} stored)
            string(APPEND entries "${stored} ${PAYLOAD_RESOURCE_TYPE} \"${file}\"\n")
            list(APPEND digested ${stored}=${file})
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(digest_file "")
    list(REMOVE_ITEM ARG_FILES "-")
    if(ARG_FILES)
        # The payload digest that hzl build would write for these rows.
        set(digest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-digest.bin)
        add_custom_command(OUTPUT ${digest_file}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/payload/make_payload_file.py digest ${digest_file}
                    ${digested}
            DEPENDS ${CMAKE_SOURCE_DIR}/payload/make_payload_file.py ${ARG_FILES}
            VERBATIM)
        string(APPEND entries "DIGEST ${PAYLOAD_RESOURCE_TYPE} \"${digest_file}\"\n")
    endif()

    set(PAYLOAD_FILE_ENTRIES "${entries}")
    set(PAYLOAD_ICON "${ARG_ICON}")
    set(PAYLOAD_MANIFEST "${LAUNCHER_MANIFEST}")
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${LAUNCHER_RC_TEMPLATE} ${script} @ONLY)

    add_custom_target(${target}_payload DEPENDS ${ARG_FILES} ${ARG_ICON} ${digest_file})
    set_source_files_properties(${script} PROPERTIES
        OBJECT_DEPENDS "${ARG_FILES};${ARG_ICON};${LAUNCHER_MANIFEST};${digest_file}")

    add_executable(${target} WIN32 ${script})
    add_dependencies(${target} ${target}_payload)
    target_link_libraries(${target} PRIVATE launcher_main platform_win32)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${ARG_NAME}
        RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
    # The run time is linked in statically (see the toolchain); stripping and
    # dropping unused sections keeps the program small.
    target_link_options(${target} PRIVATE -s -Wl,--gc-sections)
    # Address-space layout randomisation and no execution from data pages,
    # whatever the toolchain's defaults; the image keeps its relocations.
    target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--nxcompat)
    # Terminal Server aware: the launcher reads no INI file and writes no
    # registry, so it needs none of the server's compatibility code.
    target_link_options(${target} PRIVATE -Wl,--tsaware)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
    endif()
endfunction()

# The launcher OUTPUT that hzl build writes from the stub target STUB and
# the set in SET_DIR (ICON replacing the stub's), signed when
# SIGNING_CERTIFICATE is set; written again when a file of DEPENDS changes.
function(add_built_launcher target)
    cmake_parse_arguments(ARG "" "OUTPUT;STUB;SET_DIR;ICON" "DEPENDS" ${ARGN})
    host_hzl(hzl hzl_depends)
    set(options "")
    if(ARG_ICON)
        list(APPEND options --icon ${ARG_ICON})
    endif()
    # Signed under another name and then renamed, so that a failed signing
    # leaves nothing that the next build takes as up to date.
    set(written ${ARG_OUTPUT})
    signing_commands(sign ${ARG_OUTPUT}.unsigned)
    if(sign)
        set(written ${ARG_OUTPUT}.unsigned)
        list(APPEND sign COMMAND ${CMAKE_COMMAND} -E rename ${written} ${ARG_OUTPUT})
    endif()
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${hzl} build --stub $<TARGET_FILE:${ARG_STUB}> ${options} ${ARG_SET_DIR} ${written}
        ${sign}
        DEPENDS ${ARG_STUB} $<TARGET_FILE:${ARG_STUB}> ${hzl_depends} ${ARG_ICON} ${ARG_DEPENDS} ${SIGNING_DEPENDS}
        COMMENT "Writing ${ARG_OUTPUT} with hzl build"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
