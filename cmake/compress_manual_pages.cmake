# Run by CPack once the files of the packages are staged: Debian packages carry their manual pages
# compressed with `gzip -9n`, the -n leaving out the name and time stamp so that the package is
# the same from one build to the next. `man` reads the compressed page as it is.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*.1")
list(FILTER pages INCLUDE REGEX "/man/man1/[^/]*$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
