# The colour wells, the colour index dialog, the entity-colour control and its colour chooser.
qd_add_test(tst_colorindexdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tst_colorindexdialog.cpp
            ${root}/tests/support/TestApplication.h ${root}/tests/support/FakeConsole.h
            ${root}/tests/support/BackgroundAppProps.h
            LIBS tst_propviews_parts tst_valuetexts_parts)
qd_add_test(tst_propcontrolodcolor SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tst_propcontrolodcolor.cpp
            ${root}/tests/support/TestApplication.h ${root}/tests/support/FakeConsole.h
            LIBS tst_propviews_parts tst_valuetexts_parts)
