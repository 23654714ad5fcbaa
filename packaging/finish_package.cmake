# Run by CPack on the package's files in its staging folder, before it packs them: what a Debian
# package holds beside the installed files. The manual pages compressed, and in
# /usr/share/doc/kova the copyright file and the changelog of a package without a Debian revision
# (changelog.gz), both compressed as Debian's tools do: gzip -9n, no name or time in the header.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

function(compress file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip cannot compress ${file}")
  endif()
endfunction()

file(GLOB pages ${root}/share/man/man*/*.[1-9])
foreach(page ${pages})
  compress(${page})
endforeach()

set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_KOVA_COPYRIGHT} ${doc}/copyright)
# The time of packing, or SOURCE_DATE_EPOCH's when it is set, which TIMESTAMP takes.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog "\
${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Kova ${CPACK_PACKAGE_VERSION}. Its changes are the history of the project's git repository.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
compress(${doc}/changelog)
