/*
 * Builds the table that leads from a message id to the function handling it. Areas with a
 * registration function of their own, such as login, session, shop, speech and chat, add their
 * rows through it; the remaining ids are bound here one by one. Nothing is handled during this
 * call: the dispatcher uses the rows later, when messages arrive. The only other work done is
 * installing the client effects, which comes before the first row is added.
 */
#include "app/handlers/server_handlers.h"

#include "app/handlers/audio_handlers.h"
#include "app/handlers/book_handlers.h"
#include "app/handlers/custom_house_handler.h"
#include "app/handlers/effect_handlers.h"
#include "app/handlers/general_info_handlers.h"
#include "app/handlers/generic_gump_handler.h"
#include "app/handlers/help_text_handler.h"
#include "app/handlers/login_handlers.h"
#include "app/handlers/movement_handlers.h"
#include "app/handlers/map_tips_handlers.h"
#include "app/handlers/multi_data_handler.h"
#include "app/handlers/paperdoll_handlers.h"
#include "app/handlers/pointer_web_handlers.h"
#include "app/handlers/privileged_handlers.h"
#include "app/handlers/property_handlers.h"
#include "app/handlers/session_handlers.h"
#include "app/handlers/shop_handlers.h"
#include "app/handlers/speech_handlers.h"
#include "app/handlers/status_handlers.h"
#include "app/handlers/target_handlers.h"
#include "app/handlers/trade_handlers.h"
#include "app/handlers/window_open_handlers.h"
#include "app/handlers/world_object_handlers.h"
#include "chat/chat_system.h"
#include "chat/gm_call.h"
#include "gumps/missile_gump.h"
#include "gumps/profile_gump.h"
#include "net/packet_manager.h"

// The dispatcher must have been started before this call. Each row carries the handler's name as a
// plain string that the compiler does not tie to the function, so renaming a handler means
// changing both. Before giving an id a new row, look for it in the area functions as well as in
// the rows below.
void RegisterServerMessageHandlers() {
    // Effects arrive by these messages and attach to mobiles: whoever handles them (the client,
    // a fuzz harness, a bench) must have the world delete a mobile's effects with it.
    InstallClientEffects();
    RegisterLoginHandlers();
    // These rows include login confirm (0x1B), login complete (0x55) and season (0xBC), which
    // bring the player into the world and reload it.
    RegisterSessionHandlers();
    RegisterTargetHandlers();
    PacketManager::RegisterHandler(0xB0, &HandleGenericGump, "HandleGenericGump");
    RegisterCustomHouseHandler();
    RegisterMultiDataHandler();
    // Added on every client, editing or not: the handlers test the mode themselves, so an ordinary
    // client still reads these messages and reports short ones.
    RegisterPrivilegedHandlers();
    RegisterShopHandlers();
    RegisterMapTipsHandlers();
    // World objects.
    PacketManager::RegisterHandler(0x1A, &HandleWorldItem, "HandleWorldItem");
    PacketManager::RegisterHandler(0x1D, &HandleDeleteObject, "HandleDeleteObject");
    PacketManager::RegisterHandler(0x25, &HandleAddToContainer, "HandleAddToContainer");
    PacketManager::RegisterHandler(0x3C, &HandleContainerContents, "HandleContainerContents");
    PacketManager::RegisterHandler(0x27, &HandlePickUpRefused, "HandlePickUpRefused");
    PacketManager::RegisterHandler(0x28, &HandleDragEnd, "HandleDragEnd");
    PacketManager::RegisterHandler(0x29, &HandleDragEndAck, "HandleDragEndAck");
    PacketManager::RegisterHandler(0x2E, &HandleEquipItem, "HandleEquipItem");
    PacketManager::RegisterHandler(0x24, &HandleOpenContainer, "HandleOpenContainer");
    PacketManager::RegisterHandler(0x6F, &HandleSecureTrade, "HandleSecureTrade");
    // The book header has two ids with a function each, 0x93 here and 0xD4 in the next row; a
    // change to one form does not reach the other by itself.
    PacketManager::RegisterHandler(0x93, &HandleBookHeader, "HandleBookHeader");
    PacketManager::RegisterHandler(0xD4, &HandleBookHeaderVariable, "HandleBookHeaderVariable");
    PacketManager::RegisterHandler(0x66, &HandleBookPages, "HandleBookPages");
    PacketManager::RegisterHandler(0xB8, &HandleCharacterProfile, "HandleCharacterProfile");
    // Ids 0x78 and 0xD3 likewise go to separate functions, as do 0x77 and 0xD2 further down.
    PacketManager::RegisterHandler(0x78, &HandleMobileIncoming, "HandleMobileIncoming");
    PacketManager::RegisterHandler(0xD3, &HandleMobileIncomingExtended, "HandleMobileIncomingExtended");
    PacketManager::RegisterHandler(0x89, &HandleCorpseEquipment, "HandleCorpseEquipment");
    PacketManager::RegisterHandler(0xC4, &HandleSemiVisible, "HandleSemiVisible");
    PacketManager::RegisterHandler(0xAF, &HandleDeathAnimation, "HandleDeathAnimation");
    PacketManager::RegisterHandler(0x2F, &HandleFightReport, "HandleFightReport");
    // Movement and the player.
    PacketManager::RegisterHandler(0x20, &HandlePlayerUpdate, "HandlePlayerUpdate");
    // A refused step and an accepted one arrive under different ids, 0x21 and 0x22, and each has
    // its own handler.
    PacketManager::RegisterHandler(0x21, &HandleMoveReject, "HandleMoveReject");
    PacketManager::RegisterHandler(0x22, &HandleMoveAck, "HandleMoveAck");
    PacketManager::RegisterHandler(0x77, &HandleMobileMoving, "HandleMobileMoving");
    PacketManager::RegisterHandler(0xD2, &HandleMobileMovingExtended, "HandleMobileMovingExtended");
    PacketManager::RegisterHandler(0x97, &HandleServerStep, "HandleServerStep");
    PacketManager::RegisterHandler(0x23, &HandleDragEffect, "HandleDragEffect");
    // Three ids, 0x70, 0xC0 and 0xC7, bring graphic effects, each through its own entry point.
    PacketManager::RegisterHandler(0x70, &HandleGraphicEffect, "HandleGraphicEffect");
    PacketManager::RegisterHandler(0xC0, &HandleHuedEffect, "HandleHuedEffect");
    PacketManager::RegisterHandler(0xC7, &HandleParticleEffect, "HandleParticleEffect");
    PacketManager::RegisterHandler(0x7B, &HandleSequence, "HandleSequence");
    PacketManager::RegisterHandler(0x4E, &HandlePersonalLight, "HandlePersonalLight");
    PacketManager::RegisterHandler(0x4F, &HandleOverallLight, "HandleOverallLight");
    PacketManager::RegisterHandler(0x65, &HandleWeather, "HandleWeather");
    PacketManager::RegisterHandler(0x38, &HandlePathfind, "HandlePathfind");
    PacketManager::RegisterHandler(0x15, &HandleFollow, "HandleFollow");
    PacketManager::RegisterHandler(0x30, &HandleAttackAccepted, "HandleAttackAccepted");
    PacketManager::RegisterHandler(0x31, &HandleAttackEnded, "HandleAttackEnded");
    PacketManager::RegisterHandler(0x6E, &HandleAnimation, "HandleAnimation");
    PacketManager::RegisterHandler(0x72, &HandleWarMode, "HandleWarMode");
    // Status, skills and death.
    PacketManager::RegisterHandler(0x11, &HandleMobileStatus, "HandleMobileStatus");
    PacketManager::RegisterHandler(0x2D, &HandleMobileAttributes, "HandleMobileAttributes");
    // Hits, mana and stamina come as three separate messages besides the status message 0x11
    // above.
    PacketManager::RegisterHandler(0xA1, &HandleHits, "HandleHits");
    PacketManager::RegisterHandler(0xA2, &HandleMana, "HandleMana");
    PacketManager::RegisterHandler(0xA3, &HandleStamina, "HandleStamina");
    PacketManager::RegisterHandler(0x3A, &HandleSkills, "HandleSkills");
    PacketManager::RegisterHandler(0x2C, &HandleDeath, "HandleDeath");
    PacketManager::RegisterHandler(0x39, &HandleGroupText, "HandleGroupText");
    PacketManager::RegisterHandler(0xAA, &HandleCurrentOpponent, "HandleCurrentOpponent");
    PacketManager::RegisterHandler(0xBF, &HandleGeneralInfo, "HandleGeneralInfo");
    // The handlers for 0x88, 0x8B and, a few rows down, 0x71 belong together: each decodes its
    // message into a PaperdollMsg record with bounded texts before a window opens.
    PacketManager::RegisterHandler(0x88, &HandleOpenPaperdoll, "HandleOpenPaperdoll");
    PacketManager::RegisterHandler(0x8B, &HandleSignGump, "HandleSignGump");
    PacketManager::RegisterHandler(0xB7, &HandleHelpText, "HandleHelpText");
    // This handler and the next decode first and report a message they cannot read; nothing is
    // shown or opened for it.
    PacketManager::RegisterHandler(0xBA, &HandlePointer, "HandlePointer");
    PacketManager::RegisterHandler(0xA5, &HandleOpenWebPage, "HandleOpenWebPage");
    PacketManager::RegisterHandler(0x71, &HandleBulletinBoard, "HandleBulletinBoard");
    PacketManager::RegisterHandler(0x54, &HandleSound, "HandleSound");
    PacketManager::RegisterHandler(0x6D, &HandleMusic, "HandleMusic");
    // Speech and text messages.
    RegisterSpeechHandlers();
    // The chat system.
    RegisterChatHandlers();
    // Registered apart from the chat rows, since the call comes from its own header,
    // chat/gm_call.h.
    RegisterGMCallHandlers();
    // Item properties and encoded commands.
    RegisterPropertyHandlers();
}
