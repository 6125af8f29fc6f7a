# Tests that link the property views get the real palette view, not the model tests' stand-in.
target_compile_definitions(tst_propviews_parts PUBLIC QD_HAS_PALETTE_VIEW)
# The property palettes: fold and picture buttons, picture rows, column borders and widths.
qd_add_test(tst_proppalettes SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tst_proppalettes.cpp
            ${root}/tests/support/TestApplication.h LIBS tst_propviews_parts tst_valuetexts_parts)
