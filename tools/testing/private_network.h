// A network of the process's own for tests and benchmarks that send: a new
// network namespace (unshare), in which only the loopback interface exists,
// and, where a test needs names of its own, a hosts file of its own in a
// mount namespace of its own. Nothing sent there reaches any other machine or
// any other process's network. Needs CAP_SYS_ADMIN (root, or a user
// namespace that grants it).
#pragma once

// Moves the calling process (its one thread) into a network namespace of
// its own with the loopback up; once per process, later calls only say
// whether the first worked. False, with the reason in `why`, when the
// namespace cannot be made.
bool EnterPrivateNetwork(char* why, int whySize);
// Brings the namespace's loopback interface up or down.
bool SetLoopbackUp(bool up);
// Routes the multicast groups 239.0.0.0/8 over the loopback interface with
// source 127.0.0.1, so that a multicast send has somewhere to go.
bool AddLoopbackMulticastRoute();
// Takes that route away again, so that a test that added it leaves the
// namespace as it found it.
bool RemoveLoopbackMulticastRoute();

// Names that resolve as a test needs them: the process (its calling thread)
// moves into a mount namespace of its own, once, and `text` is put over
// /etc/hosts there, for the process and what it starts from then on; nothing
// outside sees it. Another call puts other text there. False, with the
// reason in `why`, when the namespace or the file cannot be made.
bool UsePrivateHostsFile(const char* text, char* why, int whySize);
// Takes the private hosts file away again: /etc/hosts is the machine's.
void EndPrivateHostsFile();
