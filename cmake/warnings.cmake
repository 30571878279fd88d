option(WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)

# Strict warnings for a target of the project's own (not for GoogleTest).
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion)
    if(WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
