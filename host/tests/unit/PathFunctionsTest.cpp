/*
 * Checks path functions that work on the text of a path, with the working directory passed in.
 */
#include "shell/services/PathFunctions.hpp"

#include <gtest/gtest.h>

namespace {

namespace path = tavrix::shell::path;

TEST(PathFunctionsTest, Normalize) {
    EXPECT_EQ(path::normalize(""), ".");
    EXPECT_EQ(path::normalize("/"), "/");
    EXPECT_EQ(path::normalize("/../a"), "/a");
    // The first ".." after "a" cancels it; the other two have nothing to cancel in a relative path
    // and stay.
    EXPECT_EQ(path::normalize("../a/../../b"), "../../b");
    EXPECT_EQ(path::normalize("a/./b/"), "a/b/");
}

TEST(PathFunctionsTest, Components) {
    EXPECT_EQ(path::dirname("a"), ".");
    EXPECT_EQ(path::dirname("/a"), "/");
    EXPECT_EQ(path::dirname("/a/b/"), "/a");
    EXPECT_EQ(path::basename("/a/b/"), "b");
    EXPECT_EQ(path::basename("/"), "");
    EXPECT_EQ(path::extname(".bashrc"), "");
    EXPECT_EQ(path::extname("a."), ".");
    EXPECT_EQ(path::join({}), ".");
    EXPECT_EQ(path::resolve({"x"}, "/cwd"), "/cwd/x");
    EXPECT_EQ(path::resolve({}, "/cwd"), "/cwd");
}

} // namespace
