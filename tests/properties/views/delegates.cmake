# The cell delegates of trees, palettes and grids.
qd_add_test(tst_propdelegate SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tst_propdelegate.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../ModelFixtures.h ${CMAKE_CURRENT_LIST_DIR}/../FakeViewSystem.h LIBS tst_propviews_parts tst_valuetexts_parts)
