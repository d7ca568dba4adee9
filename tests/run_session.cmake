# Plays session scripts on a fresh store: cmake -DRUNNER=... -DSESSION=... -DSTORE=... -P this.
# SESSION may name several scripts separated by "|", played in order by one run of the program;
# CONTENT, when given, is the content folder they play on. SEEDS, when given (N), plays them
# once for each seed 0 to N-1 of the random generator, each on a fresh store, and names the seeds
# that fail.
file(REMOVE ${STORE} ${STORE}-wal ${STORE}-shm ${STORE}.pending ${STORE}.pending-wal ${STORE}.pending-shm)
get_filename_component(store_dir ${STORE} DIRECTORY)
file(MAKE_DIRECTORY ${store_dir})
string(REPLACE "|" ";" sessions "${SESSION}")
set(content_args)
if(CONTENT)
  set(content_args --content ${CONTENT})
endif()
if(NOT DEFINED SEEDS)
  execute_process(COMMAND ${RUNNER} run ${sessions} --store ${STORE} ${content_args} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "session ${SESSION} ended with status ${status}")
  endif()
  return()
endif()
set(failed)
math(EXPR last_seed "${SEEDS} - 1")
foreach(seed RANGE ${last_seed})
  file(REMOVE ${STORE} ${STORE}-wal ${STORE}-shm ${STORE}.pending ${STORE}.pending-wal ${STORE}.pending-shm)
  execute_process(COMMAND ${RUNNER} run ${sessions} --store ${STORE} ${content_args} --seed ${seed} --quiet
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    list(APPEND failed ${seed})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "session ${SESSION} failed with seeds ${failed}")
endif()
