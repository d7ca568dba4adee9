# Plays session scripts on a fresh store: cmake -DRUNNER=... -DSESSION=... -DSTORE=... -P this.
# SESSION may name several scripts separated by "|", played in order by one run of the program;
# CONTENT, when given, is the content folder they play on.
file(REMOVE ${STORE} ${STORE}-wal ${STORE}-shm)
get_filename_component(store_dir ${STORE} DIRECTORY)
file(MAKE_DIRECTORY ${store_dir})
string(REPLACE "|" ";" sessions "${SESSION}")
set(content_args)
if(CONTENT)
  set(content_args --content ${CONTENT})
endif()
execute_process(COMMAND ${RUNNER} run ${sessions} --store ${STORE} ${content_args} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "session ${SESSION} ended with status ${status}")
endif()
