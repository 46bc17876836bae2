// The functions that the player looks up by name. All but the first need In_Module::Init to have run; any thread may
// call them. Narrow file names are in the system code page; narrow answers are UTF-8.
#pragma once

#include "in_kazo_framework/host/winamp.h"

extern "C" {

kazo::In_Module* winampGetInModule2();

// Tags. The result is 1 for success. Set changes one cached file, which Write saves.
int winampGetExtendedFileInfo(const char* fileName, const char* key, char* answer, int answerSize);
int winampGetExtendedFileInfoW(const wchar_t* fileName, const char* key, wchar_t* answer, int answerSize);
int winampSetExtendedFileInfo(const char* fileName, const char* key, const wchar_t* value);
int winampSetExtendedFileInfoW(const wchar_t* fileName, const char* key, const wchar_t* value);
int winampWriteExtendedFileInfo();
int winampClearExtendedFileInfoW(const wchar_t* fileName);

// Decoding to PCM on the caller's thread. Open gives a handle, or null; getData gives bytes, or 0 at the end.
void* winampGetExtendedRead_open(const char* fileName, int* size, int* bitsPerSample, int* channels, int* sampleRate);
void* winampGetExtendedRead_openW(const wchar_t* fileName, int* size, int* bitsPerSample, int* channels,
                                  int* sampleRate);
std::size_t winampGetExtendedRead_getData(void* handle, char* destination, std::size_t size,
                                          const volatile int* killFlag);
int winampGetExtendedRead_setTime(void* handle, int positionMs);
void winampGetExtendedRead_close(void* handle);
}
