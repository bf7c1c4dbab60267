// Reads of the main settings record (SysConfig): the skin, the product's
// names and id, and settings stored scrambled.
#pragma once
#include <string>

// [System] DefSkin (default "Default") handed to SetupSkin.
bool SetupSkinFromSettings();
// Points the skin engine at the program folder + [System] SkinPath
// (default "Skin") + "/" + name and loads its "Controls", "Pictures" and
// "SkinForm" files, and makes the skinned hint window the one of every
// hint; true when the name is not empty. A folder that does not exist
// draws every window without a skin, and the log says so.
bool SetupSkin(const std::u16string& skinName);

// [System] FullName (default "Norvale Morphwell") when full, else
// [System] Name (default "Morphwell").
std::u16string GetConfiguredProductName(bool full);
// The products the program knows by [System] FullName, each with its own
// project files: "Norvale Reelpress Studio", "Norvale Reelpress Basic",
// "Tellbrook Platterwise".
bool IsKnownProductName(const std::u16string& name);
// [System] ProductID.
std::string ReadProductID();
// [System] CodeKey2: the key of the settings stored scrambled.
std::string ReadCodeKey();

// A scrambled setting turned back into text with ReadCodeKey; empty without
// a key or when it does not read back.
std::u16string ReadDescrambledSetting(const std::string& section, const std::string& key);

// (The stored form itself, ScrambleConfigValue / DescrambleConfigValue, is
// the update check's, in LiveUpdateCheck.h.)
