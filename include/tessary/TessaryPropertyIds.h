#pragma once

// The property ids of ITessaryEvent::OnPropertyChanged.

namespace QzTessary {

enum ETessaryPropertyId : int {
  TPI_ProductVersion = 0,
  TPI_ProductFlag = 1,
  TPI_PartnerId = 2,
  TPI_ListenPort = 3,
  TPI_HalfOpenConnectionLimit = 13,
  TPI_ConnectionLimit = 14,
  TPI_UserInfo = 15,
  TPI_CommonP2sChannel = 18,
  TPI_CommonP2pChannel = 19,
  TPI_JumpKey = 20,
  TPI_ApplicationSpeedLimit = 21,
  TPI_BatchOperationJournal = 24,
  // Announced by the Emule download helper through the kernel's firer.
  TPI_EmuleCryptMode = 302,
  TPI_EmuleCompression = 303,
  TPI_EmuleSecureIdentFlags = 304,
  TPI_EmuleKad = 305,
  TPI_EmuleEd2kServer = 306,
  TPI_EmuleAich = 307,
  TPI_EmuleKadPort = 308,
  TPI_EmuleNickName = 309,
  TPI_EmuleConnectServer = 310,
};

// The start flags of ITessary::InitializeAsync.
inline constexpr int kStartFlagDeferWorker = 1;
inline constexpr int kStartFlagNoEngine = 2;
inline constexpr int kStartFlagNoCategoryMgr = 4;

}  // namespace QzTessary
