# cmake -DSCDOC=scdoc -DSOURCE=page.1.scd -DOUTPUT=page.1 -P render_page.cmake
# Turns one scdoc source into a manual page. The page is not hyphenated (register HY 0, set
# before .TH reads it), so that an option or a path shows whole, as it is typed.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_VARIABLE roff ERROR_VARIABLE error
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scdoc cannot read ${SOURCE}: ${error}")
endif()
string(FIND "${roff}" "\n.TH " title)
if(title EQUAL -1)
  message(FATAL_ERROR "scdoc wrote no .TH line for ${SOURCE}")
endif()
string(SUBSTRING "${roff}" 0 ${title} before)
string(SUBSTRING "${roff}" ${title} -1 after)
file(WRITE ${OUTPUT} "${before}\n.nr HY 0${after}")
