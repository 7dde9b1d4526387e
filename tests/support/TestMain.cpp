#include "CurlTransfer.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Tests that want the other engine, or both, set it themselves.
    CurlTransfer::use();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
