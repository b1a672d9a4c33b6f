// CGMSSock: the GM chat and messenger text socket.
// FIXME: only its creation and deletion exist so far; the connection and its line protocol
// come with the chat work.
#pragma once

class CGMSSock {
public:
    CGMSSock();
    virtual ~CGMSSock();
    CGMSSock(const CGMSSock&) = delete;
    CGMSSock& operator=(const CGMSSock&) = delete;
};

// The GM chat socket while one exists (WinMain creates and deletes it).
CGMSSock* GetGMChatSocket();
void SetGMChatSocket(CGMSSock* socket);
