#pragma once
// What libveltra shows the module and the hosts of a class whose member functions' addresses are
// compared across the library's edge: a Qt signal handed to connect() is found by its address.
// On Windows an importer that does not know the class comes from a DLL takes the address of its
// own call stub, and Qt then finds no such signal; the class is imported as such instead.
// Elsewhere one address serves everybody.
#if defined(_WIN32) && defined(VELTRA_BUILDING_LIBRARY)
#define VELTRA_API __declspec(dllexport)
#elif defined(_WIN32)
#define VELTRA_API __declspec(dllimport)
#else
#define VELTRA_API
#endif
