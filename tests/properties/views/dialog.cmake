# The property dialog's layout stack and the page builders.
qd_add_test(tst_propertydialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tst_propertydialog.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../ModelFixtures.h ${CMAKE_CURRENT_LIST_DIR}/../FakeViewSystem.h LIBS tst_propviews_parts tst_valuetexts_parts)
