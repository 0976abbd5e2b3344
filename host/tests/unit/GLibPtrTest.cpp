#include "shell/gtk/GLibPtr.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tavrix::shell::gtk;

guint refs(gpointer object) {
    return G_OBJECT(object)->ref_count;
}

// Whether the object is finalized when its last owner goes, watched through a weak pointer.
struct Watched {
    explicit Watched(GType type) : object(g_object_new(type, nullptr)) {
        g_object_add_weak_pointer(G_OBJECT(object), &object);
    }
    gpointer object;
};

TEST(GLibPtr, AdoptTakesOverTheReferenceWithoutAddingOne) {
    Watched watched(G_TYPE_OBJECT);
    {
        const auto owner = adopt(G_OBJECT(watched.object));
        EXPECT_EQ(refs(owner.get()), 1U);
    }
    EXPECT_EQ(watched.object, nullptr);
}

TEST(GLibPtr, RetainTakesAReferenceOfItsOwn) {
    auto* lent = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    {
        const auto owner = retain(lent);
        EXPECT_EQ(refs(lent), 2U);
    }
    EXPECT_EQ(refs(lent), 1U);
    g_object_unref(lent);
    EXPECT_FALSE(retain(static_cast<GObject*>(nullptr)));
}

TEST(GLibPtr, SinkClaimsAFloatingReferenceOrAddsOne) {
    Watched floating(G_TYPE_INITIALLY_UNOWNED);
    {
        const auto owner = sink(G_INITIALLY_UNOWNED(floating.object));
        EXPECT_FALSE(g_object_is_floating(owner.get()));
        EXPECT_EQ(refs(owner.get()), 1U);
    }
    EXPECT_EQ(floating.object, nullptr);

    // Already claimed by someone else (a container): the owner's reference is an extra one.
    auto* held =
        G_INITIALLY_UNOWNED(g_object_ref_sink(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr)));
    {
        const auto owner = sink(held);
        EXPECT_EQ(refs(held), 2U);
    }
    EXPECT_EQ(refs(held), 1U);
    g_object_unref(held);
}

// The leak checker of the sanitizer suite sees a text, error or variant that is not freed.
TEST(GLibPtr, TextsErrorsAndVariantsAreFreedByTheirOwners) {
    EXPECT_EQ(take_string(g_strdup("kept")), "kept");
    EXPECT_EQ(take_string(nullptr), "");

    ErrorOut error;
    EXPECT_FALSE(error);
    EXPECT_STREQ(error.message("none"), "none");
    g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_FAILED, "first");
    // A second call through the same slot drops the first error.
    g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "second");
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
    EXPECT_STREQ(error.message(), "second");

    const auto value = adopt(g_variant_ref_sink(g_variant_new_string("v")));
    EXPECT_STREQ(g_variant_get_string(value.get(), nullptr), "v");
    const auto bytes = adopt(g_bytes_new("abc", 3));
    EXPECT_EQ(g_bytes_get_size(bytes.get()), 3U);
}

} // namespace
