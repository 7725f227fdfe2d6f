// The entry of the tests that need a QApplication, with the program's look.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/look.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rastel::SetUpLook();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
