#pragma once
// Which drive letters sit on the USB bus. Nothing is cached: every call asks the volumes layer.

// Storage bus type of a drive letter ('a'..'z', either case); 7 is USB, 0 on any failure.
int GetDriveBusType(char Drv);
// The lowest drive letter on the USB bus in upper case, or '-' when there is none.
char FirstUsbDrive();
// How many drive letters are on the USB bus (0..26).
int CountUsbDrives();
