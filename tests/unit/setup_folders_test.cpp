// Which folders in Program Files are an elevated run's private ones, and
// what such a folder holds: what the next run may remove of one that a
// killed run left, and nothing else.

#include <string>

#include <gtest/gtest.h>

#include "setup_folders.h"

namespace {

TEST(SetupFolders, OnlyAFolderNamedAsOneIsOne)
{
    const struct {
        const wchar_t *name;
        bool is_one;
    } rows[] = {
        {L"longadd setup 1", true},     {L"longadd setup 12", true},
        {L"Longadd Setup 3", true},     {L"longadd setup ", false},
        {L"longadd setup x", false},    {L"longadd setup 1 (mine)", false},
        {L"longadd setup1", false},     {L"longadd", false},
        {L"my longadd setup 1", false}, {L"", false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(is_setup_folder_name(row.name), row.is_one) << std::wstring(row.name).c_str();
    }
}

TEST(SetupFolders, WhatARunPutsThereAndNothingElse)
{
    const struct {
        const wchar_t *relative;
        bool is_folder;
        bool is_one;
    } rows[] = {
        {L"System.dll", false, true},
        {L"userinfo.DLL", false, true},
        {L"install_helper.exe", false, true},
        {L"Un.exe", false, true},
        {L"shipped", true, true},
        {L"shipped\\README.txt", false, true},
        {L"shipped\\NOTICES.txt", false, true},
        {L"notes.txt", false, false},
        {L"README.txt", false, false},  // the texts only in shipped
        {L"System.dll", true, false},   // a folder of a file's name
        {L"other", true, false},
        {L"shipped\\notes.txt", false, false},
        {L"shipped\\deeper", true, false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(is_setup_entry(row.relative, row.is_folder), row.is_one) << std::wstring(row.relative).c_str();
    }
}

}  // namespace
