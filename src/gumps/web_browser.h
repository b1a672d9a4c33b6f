// Opening a web page in the desktop's browser (the open-web-page message, links in HTML
// text and buttons of the login screens).
#pragma once

// Opens an http or https address. 1 when the browser was started; 0 when the address is not
// an http or https address or the browser could not be started, after telling the user
// "Web browser not found!".
int OpenWebBrowser(const char* address);
