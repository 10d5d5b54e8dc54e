/* A library that holds the scramble key as a plain string, as a careless
   build would: the planted fault that no-plain-key.sh must name. */
const char *hwid_plain_key(void)
{
    return HWID_PLAIN_KEY;
}
