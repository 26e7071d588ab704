// Program entry of both programs.
int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return 0;
}
