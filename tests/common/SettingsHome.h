// The settings store of the window tests: the program's identity ("XUV", "Movela") in
// a private XDG_CONFIG_HOME, made once per test program, before any QSettings is
// opened (Qt fixes the folder at the first one), and emptied before each test. HOME
// moves into the same private folder, so that nothing a test runs writes into the
// user's own home.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "TestTools.h"

namespace vtest {

class SettingsHome {
 public:
  // Empties the store; its file is $XDG_CONFIG_HOME/XUV/Movela.conf.
  static void Reset() {
    static QTemporaryDir home;
    static const bool placed =
        setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1) == 0 &&
        QDir().mkpath(home.path() + "/home") &&
        setenv("HOME", (home.path() + "/home").toLocal8Bit().constData(), 1) == 0;
    (void)placed;
    QCoreApplication::setOrganizationName("XUV");
    QCoreApplication::setApplicationName("Movela");
    QSettings settings;
    settings.clear();
    settings.sync();
  }
  static std::string File() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/XUV/Movela.conf";
  }
  static std::string Text() { return ReadFile(File()); }
};

}  // namespace vtest
