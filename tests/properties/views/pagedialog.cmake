# The property page dialog: category tree, pages, control reuse and refreshes.
qd_add_test(tst_propertypagedialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tst_propertypagedialog.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../ModelFixtures.h ${CMAKE_CURRENT_LIST_DIR}/../FakeViewSystem.h ${PROJECT_SOURCE_DIR}/tests/support/TestApplication.h
            LIBS tst_propviews_parts tst_valuetexts_parts)
