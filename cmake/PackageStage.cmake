# Run by CPack on the staged install tree before it is packed: adds what Debian wants in every
# package beyond the installed files. The programs are stripped as Debian strips them (the
# debugging symbols, and the notes and comments only the build needs), the manual pages are
# compressed, and the documentation folder gets the copyright file and a changelog of the
# packaged version.
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${stage}/share/doc/${CPACK_PACKAGE_NAME})

find_program(GZIP gzip REQUIRED)
function(compress file)
    execute_process(COMMAND ${GZIP} -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB programs ${stage}/bin/*)
foreach(program ${programs})
    execute_process(COMMAND ${CPACK_PLINKOR_STRIP} --remove-section=.comment --remove-section=.note
                            --strip-unneeded ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE manual_pages ${stage}/share/man/*)
foreach(page ${manual_pages})
    if(NOT page MATCHES "\\.gz$")
        compress(${page})
    endif()
endforeach()

file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_PLINKOR_COPYRIGHT} ${doc}/copyright)

# Dated by the release date (at noon UTC), so that the same sources give the same package.
execute_process(COMMAND date -u -R -d "${CPACK_PLINKOR_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${doc}/changelog
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
compress(${doc}/changelog)
