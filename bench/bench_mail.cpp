// bench_mail: the mail source's costs. The decoding half (a 64 MiB message
// decoded with bounded memory) is in MailDecodeBench.h.
#include "bench/MailDecodeBench.h"
