// The benchmark's floor: a program that starts and ends, built as the probe is.
int main()
{
    return 0;
}
