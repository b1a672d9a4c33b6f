// The internet-game-room sessions: their list and its mutex.
// FIXME: only the start-up call and the stop call exist so far; the sessions, their
// requests and the pinger come with the login work.
#pragma once

// Creates the mutex of the session list (start-up).
void CreateIGRMutex();
// Sets the stop flag of every session.
void StopAllIGRSessions();
