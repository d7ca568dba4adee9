# Plays one session script on a fresh store: cmake -DRUNNER=... -DSESSION=... -DSTORE=... -P this.
file(REMOVE ${STORE} ${STORE}-wal ${STORE}-shm)
get_filename_component(store_dir ${STORE} DIRECTORY)
file(MAKE_DIRECTORY ${store_dir})
execute_process(COMMAND ${RUNNER} run ${SESSION} --store ${STORE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "session ${SESSION} ended with status ${status}")
endif()
