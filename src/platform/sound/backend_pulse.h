#pragma once

// What the sound server's backend offers beyond the device table of the sound layer.
namespace platform::sound {

// Lets go of the sound server at the end of the program, ahead of FSOUND_Close and whatever may
// wait before it: the streams and the connection close, and the client library's thread stops, so
// nothing of the program holds the device or shows on the server while the process may still
// linger (a thread asleep in the kernel). The mixing thread, still running, plays into nothing at
// the pace of the clock until FSOUND_Close; FSOUND_Init afterwards connects afresh. Nothing
// without a connection.
void LetGoOfServer();

}  // namespace platform::sound
