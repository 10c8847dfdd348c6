/*
 * Checks launcher::key_from_evdev_code and key_from_scan_code against SDL's own name lookup. Each
 * table pairs a Linux input-event code or a Windows scan code with the name SDL gives that key.
 * SDL_GetScancodeFromName turns the name into the expected scancode, so the expected side is never
 * written by hand. Codes that name no key must map to 0.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "launcher/controls/scan_codes.h"

// Kernel key codes against the names SDL gives the scancodes that SDL reports for those
// keys: both sides come from outside this code.
TEST(KeyMapping, EvdevCodesGiveTheScancodesSdlReports) {
  struct Case {
    std::uint32_t code;
    const char* sdl_name;
  };
  const Case cases[] = {
      {KEY_ESC, "Escape"},          {KEY_1, "1"},
      {KEY_0, "0"},                 {KEY_MINUS, "-"},
      {KEY_BACKSPACE, "Backspace"}, {KEY_TAB, "Tab"},
      {KEY_Q, "Q"},                 {KEY_A, "A"},
      {KEY_W, "W"},                 {KEY_ENTER, "Return"},
      {KEY_LEFTCTRL, "Left Ctrl"},  {KEY_GRAVE, "`"},
      {KEY_LEFTSHIFT, "Left Shift"}, {KEY_BACKSLASH, "\\"},
      {KEY_APOSTROPHE, "'"},        {KEY_SLASH, "/"},
      {KEY_RIGHTSHIFT, "Right Shift"}, {KEY_KPASTERISK, "Keypad *"},
      {KEY_LEFTALT, "Left Alt"},    {KEY_SPACE, "Space"},
      {KEY_CAPSLOCK, "CapsLock"},   {KEY_F1, "F1"},
      {KEY_F7, "F7"},               {KEY_F10, "F10"},
      {KEY_NUMLOCK, "Numlock"},     {KEY_SCROLLLOCK, "ScrollLock"},
      {KEY_KP7, "Keypad 7"},        {KEY_KPDOT, "Keypad ."},
      {KEY_102ND, "NonUSBackslash"}, {KEY_F11, "F11"},
      {KEY_F12, "F12"},             {KEY_KPENTER, "Keypad Enter"},
      {KEY_RIGHTCTRL, "Right Ctrl"}, {KEY_KPSLASH, "Keypad /"},
      {KEY_SYSRQ, "PrintScreen"},   {KEY_RIGHTALT, "Right Alt"},
      {KEY_HOME, "Home"},           {KEY_UP, "Up"},
      {KEY_PAGEUP, "PageUp"},       {KEY_LEFT, "Left"},
      {KEY_RIGHT, "Right"},         {KEY_END, "End"},
      {KEY_DOWN, "Down"},           {KEY_PAGEDOWN, "PageDown"},
      {KEY_INSERT, "Insert"},       {KEY_DELETE, "Delete"},
      {KEY_MUTE, "Mute"},           {KEY_VOLUMEDOWN, "VolumeDown"},
      {KEY_VOLUMEUP, "VolumeUp"},   {KEY_KPEQUAL, "Keypad ="},
      {KEY_PAUSE, "Pause"},         {KEY_LEFTMETA, "Left GUI"},
      {KEY_RIGHTMETA, "Right GUI"}, {KEY_COMPOSE, "Application"},
      {KEY_F13, "F13"},             {KEY_RO, "International 1"},
  };
  for (const Case& c : cases) {
    const SDL_Scancode expected = SDL_GetScancodeFromName(c.sdl_name);
    // A misspelt name would give SDL_SCANCODE_UNKNOWN, so the test stops here instead of comparing
    // against it.
    ASSERT_NE(expected, SDL_SCANCODE_UNKNOWN) << c.sdl_name;
    EXPECT_EQ(launcher::key_from_evdev_code(c.code), static_cast<std::uint32_t>(expected)) << c.sdl_name;
  }
  // Unmapped codes, including KEY_F24 and the largest 32-bit value, must give 0.
  for (std::uint32_t none : {0u, 95u, std::uint32_t{KEY_F24}, 250u, 0xFFFFFFFFu}) EXPECT_EQ(launcher::key_from_evdev_code(none), 0u) << none;
}

// The 0x100 bit is the extended-key flag, and it changes the key. 0x1C is Return but 0x11C is
// Keypad Enter, and 0x48 is Keypad 8 but 0x148 is Up.
TEST(KeyMapping, WindowsScanCodesWithTheExtendedFlag) {
  struct Case {
    std::uint32_t scan_code;
    const char* sdl_name;  // null: no key
  };
  // 0x00, 0x7F, the flag alone (0x100) and 0x17F name no key and must give 0.
  const Case cases[] = {
      {0x1E, "A"},           {0x11C, "Keypad Enter"}, {0x1C, "Return"},   {0x45, "Pause"},
      {0x145, "Numlock"},    {0x100, nullptr},        {0x00, nullptr},    {0x01, "Escape"},
      {0x2A, "Left Shift"},  {0x36, "Right Shift"},   {0x1D, "Left Ctrl"}, {0x11D, "Right Ctrl"},
      {0x38, "Left Alt"},    {0x138, "Right Alt"},    {0x48, "Keypad 8"}, {0x148, "Up"},
      {0x53, "Keypad ."},    {0x153, "Delete"},       {0x135, "Keypad /"}, {0x137, "PrintScreen"},
      {0x15B, "Left GUI"},   {0x15D, "Application"},  {0x57, "F11"},      {0x64, "F13"},
      {0x6E, "F23"},         {0x76, "F24"},           {0x7F, nullptr},    {0x17F, nullptr},
      {0x21E, "A"},  // bits above the flag are not part of the code
  };
  for (const Case& c : cases) {
    // A null name stands for "no key", so the expected value is 0.
    const std::uint32_t expected = c.sdl_name ? SDL_GetScancodeFromName(c.sdl_name) : 0;
    EXPECT_EQ(launcher::key_from_scan_code(c.scan_code), expected) << std::hex << c.scan_code;
  }
}
