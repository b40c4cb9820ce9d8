#pragma once
// Shared set-up of the storage tests: a fresh temporary folder, and the messages the storage
// shows caught for the test to read instead of shown.
#include "i_message.h"
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return false;
        });
    }
    void TearDown() override { setMessageHook(old); }

    QTemporaryDir dir;
    QStringList messages;

private:
    TmessageHook old;
};
