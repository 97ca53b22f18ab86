# Writes the browser build's static site: run by the build as cmake -P with SOURCE (this folder), MODULE
# (the linked delvaro.js, delvaro.wasm beside it), MAKE_ICON (the icon generator) and SITE (the output), and
# CLOSURE and NODE when the build has the Closure Compiler.
# The service worker is written last, named by a digest of every other file of the site, so a new build
# has a new worker and a new cache, and it holds each file's digest.
foreach(variable SOURCE MODULE MAKE_ICON SITE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "site.cmake needs -D${variable}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
get_filename_component(module_folder ${MODULE} DIRECTORY)
file(COPY ${SOURCE}/index.html ${SOURCE}/manifest.webmanifest DESTINATION ${SITE})
# The page's own scripts as the browser fetches them: each optimised on its own by the Closure Compiler where
# the build has it (CLOSURE, run by NODE), its names and its strictness as written; otherwise as they stand.
foreach(script start.js touch.js)
    if(CLOSURE)
        execute_process(COMMAND ${NODE} ${CLOSURE} --compilation_level SIMPLE --language_out NO_TRANSPILE
                                --emit_use_strict --js ${SOURCE}/${script} --js_output_file ${SITE}/${script}
                        RESULT_VARIABLE closure_result)
        if(NOT closure_result EQUAL 0)
            message(FATAL_ERROR "the Closure Compiler failed on ${script}: ${closure_result}")
        endif()
    else()
        file(COPY ${SOURCE}/${script} DESTINATION ${SITE})
    endif()
endforeach()
# The styles without their comments and indents.
foreach(style page.css touch.css)
    file(READ ${SOURCE}/${style} css)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" css "${css}")
    string(REGEX REPLACE "\n[ ]+" "\n" css "${css}")
    string(REGEX REPLACE "\n\n+" "\n" css "${css}")
    string(REGEX REPLACE "^\n" "" css "${css}")
    file(WRITE ${SITE}/${style} "${css}")
endforeach()
file(COPY ${MODULE} ${module_folder}/delvaro.wasm DESTINATION ${SITE})
execute_process(COMMAND ${MAKE_ICON} 64 ${SITE}/icon.png 192 ${SITE}/icon-192.png 512 ${SITE}/icon-512.png
                RESULT_VARIABLE icon_result)
if(NOT icon_result EQUAL 0)
    message(FATAL_ERROR "the icon generator failed: ${icon_result}")
endif()

set(files index.html start.js page.css touch.js touch.css delvaro.js delvaro.wasm manifest.webmanifest icon.png
    icon-192.png icon-512.png)
set(digests "")
set(listed "'./'")
set(by_file "")
foreach(file ${files})
    file(SHA256 ${SITE}/${file} digest)
    string(APPEND digests "${file} ${digest}\n")
    string(APPEND listed ", '${file}'")
    if(by_file)
        string(APPEND by_file ", ")
    endif()
    # Sixty-four bits of it tell a build's file from another's.
    string(SUBSTRING ${digest} 0 16 short_digest)
    string(APPEND by_file "'${file}': '${short_digest}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 DELVARO_SITE_VERSION)
set(DELVARO_SITE_FILES ${listed})
# Each file's digest, by which the worker knows a file fetched again for this build's cache is its own.
set(DELVARO_SITE_DIGESTS ${by_file})
configure_file(${SOURCE}/sw.js.in ${SITE}/sw.js @ONLY)
# The worker as the browser fetches it: without its comment lines and blank lines, which sw.js.in keeps.
file(READ ${SITE}/sw.js worker)
string(REGEX REPLACE "\n[ ]*//[^\n]*" "" worker "\n${worker}")
string(REGEX REPLACE "\n\n+" "\n" worker "${worker}")
string(REGEX REPLACE "^\n" "" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
